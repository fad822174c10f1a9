// The help command: the message naming a missing help page, the desktop's
// handler called with the page when it is there; and the pages themselves.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "common/messages.h"
#include "main/help.h"
#include "message_recorder.h"

#ifdef _WIN32
#include <windows.h>

#include <optional>
#include <string>
#endif

namespace {

using kl::test::Messages;
using kl::test::RecordMessage;

std::vector<QUrl> g_opened;
bool g_handlerFound = true;

#ifdef _WIN32
std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder, length);
}

// A key's default value under the classes' root, when it has one.
std::optional<std::wstring> DefaultValue(const wchar_t* key) {
  wchar_t value[512];
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CLASSES_ROOT, key, nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(value);
}

bool SetDefaultValue(const std::wstring& key, const std::wstring& value) {
  return RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, value.c_str(),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}
#endif

}  // namespace

class TestHelp : public QObject {
  Q_OBJECT

private slots:
  void init() {
    Messages().clear();
    g_opened.clear();
    g_handlerFound = true;
    kl::SetMessageHook(RecordMessage);
    kl::SetHelpOpener([](const QUrl& url) {
      g_opened.push_back(url);
      return g_handlerFound;
    });
  }
  void cleanup() {
    kl::SetMessageHook(nullptr);
    kl::SetHelpOpener(nullptr);
  }

  void missingPage_data() {
    QTest::addColumn<QString>("present");  // what lies in the program's folder
    QTest::newRow("no ohjeet folder") << QString();
    QTest::newRow("ohjeet without index.html") << QStringLiteral("ohjeet/muu.html");
    QTest::newRow("index.html is a folder") << QStringLiteral("ohjeet/index.html/sivu.html");
#ifndef Q_OS_WIN
    // No page either: nothing the desktop could open, and a reader would wait on it.
    QTest::newRow("index.html is a pipe") << QStringLiteral("fifo:ohjeet/index.html");
    QTest::newRow("index.html leads to a device") << QStringLiteral("link:ohjeet/index.html");
#endif
  }
  void missingPage() {
    QFETCH(QString, present);
    QTemporaryDir dir;
#ifndef Q_OS_WIN
    if (present.startsWith(QStringLiteral("fifo:")) || present.startsWith(QStringLiteral("link:"))) {
      const QString at = dir.filePath(present.mid(5));
      QVERIFY(QDir(dir.path()).mkpath(QFileInfo(at).path()));
      const QByteArray name = QFile::encodeName(at);
      QVERIFY(present.startsWith(u'f') ? ::mkfifo(name.constData(), 0600) == 0
                                       : ::symlink("/dev/zero", name.constData()) == 0);
      present.clear();
    }
#endif
    if (!present.isEmpty()) {
      QVERIFY(QDir(dir.path()).mkpath(QFileInfo(present).path()));
      QFile file(dir.filePath(present));
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    kl::Ohjeet(nullptr, dir.path() + u'/');
    QVERIFY(g_opened.empty());
    QCOMPARE(Messages().size(), 1u);
    QCOMPARE(Messages()[0].kind, kl::MessageRecord::Kind::Plain);
    QCOMPARE(Messages()[0].title, QStringLiteral("Kirjainlaari"));
    // The path as the system writes it (with backslashes on Windows).
    QCOMPARE(Messages()[0].text,
             QStringLiteral("Ohjetiedostoa ") +
                 QDir::toNativeSeparators(dir.path() + QStringLiteral("/ohjeet/index.html")) +
                 QStringLiteral(" ei löydy!"));
  }

  // The page is handed to the desktop; only a desktop with no handler for it
  // (no web browser) is reported, in the standard error box naming the file.
  void presentPage_data() {
    QTest::addColumn<bool>("handlerFound");
    QTest::newRow("a handler opens it") << true;
    QTest::newRow("no handler on the desktop") << false;
  }
  void presentPage() {
    QFETCH(bool, handlerFound);
    g_handlerFound = handlerFound;
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ohjeet")));
    QFile file(dir.filePath(QStringLiteral("ohjeet/index.html")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    kl::Ohjeet(nullptr, dir.path() + u'/');
    QCOMPARE(g_opened.size(), 1u);
    QCOMPARE(g_opened[0], QUrl::fromLocalFile(dir.filePath(QStringLiteral("ohjeet/index.html"))));
    if (handlerFound) {
      QVERIFY(Messages().empty());
      return;
    }
    QCOMPARE(Messages().size(), 1u);
    QCOMPARE(Messages()[0].kind, kl::MessageRecord::Kind::Standard);
    QCOMPARE(Messages()[0].title, QStringLiteral("Kirjainlaari"));
    QCOMPARE(Messages()[0].text,
             QStringLiteral("Ohjetiedostoa ") +
                 QDir::toNativeSeparators(dir.path() + QStringLiteral("/ohjeet/index.html")) +
                 QStringLiteral(" ei voitu avata: työpöydällä ei ole ohjelmaa, joka avaa sen."));
  }

  // The desktop's own handler, with no program on the search path that could
  // open a page: the same message, not silence.
  void noBrowserOnThisDesktop() {
    kl::SetHelpOpener(nullptr);
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    qputenv("PATH", empty.path().toLocal8Bit());
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ohjeet")));
    QFile file(dir.filePath(QStringLiteral("ohjeet/index.html")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    kl::Ohjeet(nullptr, dir.path() + u'/');
    qputenv("PATH", path);
    QCOMPARE(Messages().size(), 1u);
    QCOMPARE(Messages()[0].kind, kl::MessageRecord::Kind::Standard);
    QVERIFY(Messages()[0].text.contains(
        QDir::toNativeSeparators(dir.path() + QStringLiteral("/ohjeet/index.html"))));
  }

#ifdef _WIN32
  // Windows: a handler that the shell starts for the page and that ends at
  // once with a failure (Wine's browser launcher when there is no browser)
  // has opened nothing, and the message says so a moment later. Here the
  // handler of .html pages is a command that fails; the classes' root is
  // what Wine's shell reads.
  void failingHandlerOnWindows() {
    kl::SetHelpOpener(nullptr);
    const std::wstring progId = L"KirjainlaariTestFailingHandler";
    const std::wstring command = L"\"" + SystemFolder() + L"\\cmd.exe\" /c exit 3";
    const std::optional<std::wstring> before = DefaultValue(L".html");
    if (!SetDefaultValue(progId + L"\\shell\\open\\command", command) || !SetDefaultValue(L".html", progId)) {
      RegDeleteTreeW(HKEY_CLASSES_ROOT, progId.c_str());
      QSKIP("the handler of .html pages cannot be changed here");
    }
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ohjeet")));
    QFile file(dir.filePath(QStringLiteral("ohjeet/index.html")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    kl::Ohjeet(nullptr, dir.path() + u'/');
    const bool reported = QTest::qWaitFor([] { return !Messages().empty(); }, 10000);
    // The handler back as it was.
    if (before) {
      SetDefaultValue(L".html", *before);
    } else {
      RegDeleteKeyValueW(HKEY_CLASSES_ROOT, L".html", nullptr);
    }
    RegDeleteTreeW(HKEY_CLASSES_ROOT, progId.c_str());
    QVERIFY(reported);
    QCOMPARE(Messages().size(), 1u);
    QCOMPARE(Messages()[0].kind, kl::MessageRecord::Kind::Standard);
    QCOMPARE(
        Messages()[0].text,
        kl::HelpNotOpenedText(QDir::toNativeSeparators(dir.path() + QStringLiteral("/ohjeet/index.html"))) +
            u'.');
  }
#endif

  // The pages that ship with the program: UTF-8 as they declare, and every
  // local link and picture leads to a file that is there.
  void shippedPages() {
    const QDir folder(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../resources/ohjeet"));
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("index.html"))).isFile());
    const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"#]*)[^\"]*\""));
    int pages = 0;
    QDirIterator it(folder.path(), {QStringLiteral("*.html")}, QDir::Files);
    while (it.hasNext()) {
      const QString path = it.next();
      ++pages;
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadOnly));
      const QByteArray bytes = file.readAll();
      QStringDecoder utf8(QStringDecoder::Utf8);
      const QString text = utf8(bytes);
      QVERIFY2(!utf8.hasError(), qPrintable(path));
      QVERIFY2(text.contains(QStringLiteral("<meta charset=\"utf-8\">")), qPrintable(path));
      QVERIFY2(text.contains(QStringLiteral("<html lang=\"fi\">")), qPrintable(path));
      for (auto match = link.globalMatch(text); match.hasNext();) {
        const QString target = match.next().captured(1);
        if (target.isEmpty() || target.contains(u':')) continue;  // same page, or another scheme
        QVERIFY2(QFileInfo(QFileInfo(path).dir().filePath(target)).isFile(),
                 qPrintable(path + QStringLiteral(": ") + target));
      }
    }
    QVERIFY(pages > 1);
  }
};

QTEST_MAIN(TestHelp)
#include "test_help.moc"
