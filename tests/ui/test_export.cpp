// Saving and copying the result list: the exact bytes, the guard, the save
// dialog, replacing a file and failures that must leave the old file whole;
// printing where there is no printer.

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif
#ifdef __linux__
#include <sched.h>
#include <sys/mount.h>
#endif
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <thread>

#include "common/ansi.h"
#include "common/messages.h"
#include "main/export.h"
#include "message_recorder.h"

namespace {

using kl::test::Messages;
using kl::test::ReadFile;
using kl::test::RecordMessage;
using kl::test::WriteFile;

// Export commands whose save dialog answers with `*chosen` (empty: cancel)
// and counts how often it was shown.
struct SaveFixture {
  // The callback in `commands` reads and writes these fields through `this`, so a test may change
  // `chosen` between saves. For the same reason a fixture has to stay where it was made: a copy's
  // callback would still point to the first one.
  QString chosen;
  QString offered;
  int dialogs = 0;
  kl::ExportCommands commands{nullptr, kl::ExportDesktop{
                                           .chooseSaveFile =
                                               [this](QWidget*, const QString& lastName) {
                                                 ++dialogs;
                                                 offered = lastName;
                                                 return chosen;
                                               },
                                       }};
};

// The attribute is needed because the only caller is left out on Windows, where the function would
// otherwise give a warning about being unused.
[[maybe_unused]] kl::ExportSource LongList(int rows) {
  kl::ExportSource source{"kissa", rows, {}};
  for (int i = 0; i < rows; ++i) source.Rows.push_back("saki s " + std::to_string(i));
  return source;
}

// The standard error box's text for a save of `path` refused for `reason`.
QString SaveFailure(const QString& path, const QString& reason) {
  return QStringLiteral("Tiedoston %1 tallentaminen epäonnistui: %2")
      .arg(QDir::toNativeSeparators(path), reason);
}

}  // namespace

// Lets ExportSource be stored in a QVariant, as a test table column is. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(kl::ExportSource)

class TestExport : public QObject {
  Q_OBJECT
  [[maybe_unused]] bool mountsOwn_ = false;  // saveFailsOnTheDisk can mount

private slots:
  void initTestCase() {
#ifdef __linux__
    // The mounts of saveFailsOnTheDisk, seen by this thread alone.
    mountsOwn_ =
        ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
#endif
  }
  void init() {
    Messages().clear();
    kl::SetMessageHook(RecordMessage);
  }
  void cleanup() {
    kl::SetMessageHook(nullptr);
  }

  void exportedBytes_data() {
    QTest::addColumn<kl::ExportSource>("source");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("before any run") << kl::ExportSource{"", 0, {""}}
                                    << QByteArray(
                                           "Kirjainlaari v1.11\r\n"
                                           "Anagrammeja sanoista ''.\r\n"
                                           "Yhteens\xE4 0 kpl.\r\n"
                                           "\r\n"
                                           "\r\n");
    QTest::newRow("run with no result") << kl::ExportSource{"qwx", 0, {""}}
                                        << QByteArray(
                                               "Kirjainlaari v1.11\r\n"
                                               "Anagrammeja sanoista 'qwx'.\r\n"
                                               "Yhteens\xE4 0 kpl.\r\n"
                                               "\r\n"
                                               "\r\n");
    QTest::newRow("cancelled run") << kl::ExportSource{"s\xE4kki", 2, {"k\xE4sk i", "ik\xE4 sk"}}
                                   << QByteArray(
                                          "Kirjainlaari v1.11\r\n"
                                          "Anagrammeja sanoista 's\xE4kki'.\r\n"
                                          "Yhteens\xE4 2 kpl.\r\n"
                                          "\r\n"
                                          "k\xE4sk i\r\n"
                                          "ik\xE4 sk\r\n");
    QTest::newRow("capitals and two blanks")
        << kl::ExportSource{"Iso  \xC4iti", 12345, {"isot ai", "\xF6\xE5\x80 row"}}
        << QByteArray(
               "Kirjainlaari v1.11\r\n"
               "Anagrammeja sanoista 'Iso  \xC4iti'.\r\n"
               "Yhteens\xE4 12345 kpl.\r\n"
               "\r\n"
               "isot ai\r\n"
               "\xF6\xE5\x80 row\r\n");
    // A run that made compounds says so, after the steering line.
    QTest::newRow("compounds and steering")
        << kl::ExportSource{"kuppi kahvi", 1, {"kahvikuppi"}, "Pidetyt sanat: kuppi.", true}
        << QByteArray(
               "Kirjainlaari v1.11\r\n"
               "Anagrammeja sanoista 'kuppi kahvi'.\r\n"
               "Yhteens\xE4 1 kpl.\r\n"
               "Pidetyt sanat: kuppi.\r\n"
               "Yhdyssanat: k\xE4yt\xF6ss\xE4.\r\n"
               "\r\n"
               "kahvikuppi\r\n");
  }

  // The saved file and the clipboard hold the same lines, byte for byte.
  void exportedBytes() {
    QFETCH(kl::ExportSource, source);
    QFETCH(QByteArray, expected);

    const std::string text = kl::ExportText(source);
    QCOMPARE(QByteArray(text.data(), static_cast<qsizetype>(text.size())), expected);

    kl::ExportCommands commands(nullptr);
    // Other text is put there first, so that a copy that did nothing could not pass on what the
    // previous row left behind.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    commands.Kopioi(source);
    QCOMPARE(QGuiApplication::clipboard()->text(), kl::FromAnsi(expected.toStdString()));
    // Compared in both directions: the Unicode text is right, and turning it back gives the
    // exported bytes with nothing lost.
    QCOMPARE(kl::ToAnsi(QGuiApplication::clipboard()->text()), expected.toStdString());

    QTemporaryDir dir;
    SaveFixture save;
    save.chosen = dir.filePath(QStringLiteral("tulos.txt"));
    save.commands.Tallenna(source);
    // Saving is held back by the empty source text, not by the count: the run for "qwx" found
    // nothing and is still saved. Copying has no such guard, as the clipboard was compared for
    // every row above.
    if (source.SourceText.empty()) {
      QCOMPARE(save.dialogs, 0);
      QVERIFY(!QFile::exists(save.chosen));
      QCOMPARE(Messages().size(), 1u);
      QCOMPARE(Messages()[0].kind, kl::MessageRecord::Kind::Plain);
      QCOMPARE(Messages()[0].text, QStringLiteral("Luo ensin anagrammeja ja tallenna vasta sitten!"));
    } else {
      QCOMPARE(save.dialogs, 1);
      QCOMPARE(ReadFile(save.chosen), expected);
      QVERIFY(Messages().empty());
    }
  }

  // Printing on a system without a printer. Windows' own print dialog has
  // nothing to offer then: the error box says so instead of the command
  // doing nothing. Qt's own dialog elsewhere prints to a PDF file.
  void printWithoutPrinter() {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) QSKIP("this system has a printer");
    QPrinter printer(QPrinter::HighResolution);
#ifdef _WIN32
    const QString expected = QStringLiteral("There is no default printer currently selected");
    QCOMPARE(kl::PrintDialogProblem(printer), expected);
    kl::ExportCommands commands(nullptr);  // the real print dialog
    commands.Tulosta(kl::ExportSource{"kissa", 1, { "sika sa" }}, "Arial", 10);
    QCOMPARE(Messages().size(), std::size_t{1});
    QCOMPARE(Messages()[0].kind, kl::MessageRecord::Kind::Standard);
    QCOMPARE(Messages()[0].text, expected + u'.');
#else
    QCOMPARE(kl::PrintDialogProblem(printer), QString());
#endif
  }

  void clipboardRefused() {
    // Only the clipboard callback is replaced, with one that reports failure; the test needs no
    // save dialog.
    kl::ExportCommands commands(nullptr,
                                kl::ExportDesktop{.setClipboardText = [](const QString&) { return false; }});
    commands.Kopioi(kl::ExportSource{"kissa", 1, {"saki s"}});
    QCOMPARE(Messages().size(), 1u);
    QCOMPARE(Messages()[0].kind, kl::MessageRecord::Kind::Standard);
    QCOMPARE(Messages()[0].title, QStringLiteral("Kirjainlaari"));
    QCOMPARE(Messages()[0].text, QStringLiteral("Cannot open clipboard."));
  }

  // A longer old file is replaced whole; the name is offered at the next save;
  // cancelling the dialog writes nothing.
  void saveReplacesAndRemembers() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vanha.txt"));
    // The new text is 78 bytes: 20 + 31 + 17 + 2 for the heading and 8 for the row. Any of the
    // 1000 old bytes left behind it would show in the comparison.
    QVERIFY(WriteFile(path, QByteArray(1000, 'x')));
    SaveFixture save;
    save.chosen = path;
    const kl::ExportSource source{"kissa", 1, {"saki s"}};
    save.commands.Tallenna(source);
    QCOMPARE(save.offered, QString());
    QCOMPARE(ReadFile(path), QByteArray::fromStdString(kl::ExportText(source)));
    // The folder holds this one file, so no temporary file was left by the save.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("vanha.txt")});

    // An empty choice stands for Cancel. The dialog is still offered the last name, and neither
    // that name nor the file changes.
    save.chosen.clear();
    save.commands.Tallenna(kl::ExportSource{"toinen", 0, {""}});
    QCOMPARE(save.offered, path);
    QCOMPARE(save.commands.LastSaveName(), path);
    QCOMPARE(ReadFile(path), QByteArray::fromStdString(kl::ExportText(source)));
    QVERIFY(Messages().empty());
  }

  // Failures that even root cannot get past: a file where the folder must be,
  // a device that is full.
  void saveFails_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
#ifdef Q_OS_WIN
    // The system's own text for ERROR_PATH_NOT_FOUND, as Qt gives it, ending
    // in a full stop.
    QString pathNotFound = qt_error_string(3);
    if (!pathNotFound.endsWith(u'.')) pathNotFound += u'.';
    QTest::newRow("folder is a file") << QStringLiteral("tiedosto/tulos.txt") << pathNotFound;
#else
    QTest::newRow("folder is a file")
        << QStringLiteral("tiedosto/tulos.txt") << QStringLiteral("Not a directory.");
#endif
    QTest::newRow("name of a folder")
        << QStringLiteral("kansio") << QStringLiteral("Filename refers to a directory.");
    QTest::newRow("full device") << QStringLiteral("/dev/full") << QStringLiteral("No space left on device.");
  }
  void saveFails() {
    QFETCH(QString, target);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("tiedosto")), "vanha\r\n"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("kansio")));
    if (target.startsWith(u'/') && !QFile::exists(target)) QSKIP("no such device here");
    SaveFixture save;
    save.chosen = target.startsWith(u'/') ? target : dir.filePath(target);
    save.commands.Tallenna(kl::ExportSource{"kissa", 1, {"saki s"}});
    QCOMPARE(Messages().size(), 1u);
    QCOMPARE(Messages()[0].kind, kl::MessageRecord::Kind::Standard);
    QCOMPARE(Messages()[0].title, QStringLiteral("Kirjainlaari"));
    QCOMPARE(Messages()[0].text, SaveFailure(save.chosen, message));
    QCOMPARE(ReadFile(dir.filePath(QStringLiteral("tiedosto"))), QByteArray("vanha\r\n"));
    // The folder, or the device, is still what it was, not a file put in its place.
    const QFileInfo kept(target.startsWith(u'/') ? target : dir.filePath(QStringLiteral("kansio")));
    QVERIFY(kept.exists() && !kept.isFile());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("kansio"), QStringLiteral("tiedosto")}));
  }

#ifndef _WIN32
  // The disk fills up midway through the save (a file size limit stands in for
  // the full disk: root is bound by it too). The old file stays as it was.
  void saveFailsMidwayKeepsOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tulos.txt"));
    const QByteArray old = "Kirjainlaari v1.11\r\nvanha lista\r\n";
    QVERIFY(WriteFile(path, old));
    SaveFixture save;
    save.chosen = path;

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    save.commands.Tallenna(LongList(50));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QCOMPARE(Messages().size(), 1u);
    QCOMPARE(Messages()[0].kind, kl::MessageRecord::Kind::Standard);
    QCOMPARE(Messages()[0].text, SaveFailure(path, QStringLiteral("File too large.")));
    QCOMPARE(ReadFile(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("tulos.txt")});
  }
#endif

#ifndef _WIN32
  // A named pipe chosen as the file: written to while someone reads it, and
  // refused at once, naming it, while nobody does (opening it to write would
  // wait for a reader for good, the window with it).
  void saveIntoAPipe() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("putki"));
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    SaveFixture save;
    save.chosen = path;
    const kl::ExportSource source{"kissa", 1, { "saki s" }};
    QElapsedTimer clock;
    clock.start();
    save.commands.Tallenna(source);
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(Messages().size(), 1u);
    QCOMPARE(Messages()[0].text, SaveFailure(path, QStringLiteral("kukaan ei lue putkea.")));

    Messages().clear();
    QByteArray received;
    std::thread reader([&] {
      QFile pipe(path);
      if (pipe.open(QIODevice::ReadOnly)) received = pipe.readAll();
    });
    // Until the reader has the pipe open, the save is refused as above.
    bool saved = false;
    for (int tries = 0; tries < 1000 && !saved; ++tries) {
      Messages().clear();
      save.commands.Tallenna(source);
      saved = Messages().empty();
      if (!saved) QTest::qWait(10);
    }
    QVERIFY(saved);
    reader.join();
    QCOMPARE(received, QByteArray::fromStdString(kl::ExportText(source)));
    QVERIFY(QFileInfo(path).exists() && !QFileInfo(path).isFile());
  }
#endif

#ifdef __linux__
  // A disk that fills up, and one that is read-only, as small file systems of
  // this test's own (a mount namespace of the test's thread, so nothing is
  // left mounted; root only): the file named, the reason in Finnish, the old
  // file whole.
  void saveFailsOnTheDisk_data() {
    QTest::addColumn<QString>("options");  // the file system's, after the old file is written
    QTest::addColumn<QString>("reason");
    QTest::newRow("full") << QStringLiteral("size=64k") << QStringLiteral("levyllä ei ole tarpeeksi tilaa.");
    QTest::newRow("read-only") << QStringLiteral("ro") << QStringLiteral("levy on vain luettavissa.");
  }
  void saveFailsOnTheDisk() {
    QFETCH(QString, options);
    QFETCH(QString, reason);
    if (!mountsOwn_) QSKIP("no mount namespace of our own (not root?)");
    QTemporaryDir dir;
    QVERIFY(::mount("kl-test", dir.path().toLocal8Bit().constData(), "tmpfs", 0, "size=64k") == 0);
    const QString path = dir.filePath(QStringLiteral("tulos.txt"));
    const QByteArray old = "Kirjainlaari v1.11\r\nvanha lista\r\n";
    QVERIFY(WriteFile(path, old));
    if (options == u"ro")
      QVERIFY(::mount("kl-test", dir.path().toLocal8Bit().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                      nullptr) == 0);
    SaveFixture save;
    save.chosen = path;
    save.commands.Tallenna(LongList(10000));  // some 150 kB
    QCOMPARE(Messages().size(), 1u);
    QCOMPARE(Messages()[0].kind, kl::MessageRecord::Kind::Standard);
    QCOMPARE(Messages()[0].text, SaveFailure(path, reason));
    QCOMPARE(ReadFile(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("tulos.txt")});
    QVERIFY(::umount(dir.path().toLocal8Bit().constData()) == 0);
  }
#endif

  // The real dialog: a name without extension gets ".txt", an existing file is
  // replaced only after the confirmation, and the name is offered again.
  void saveDialog() {
    QTemporaryDir dir;
    const QString expected = dir.filePath(QStringLiteral("lista.txt"));
    // The file has to exist already, or the dialog would have no reason to ask about replacing it.
    QVERIFY(WriteFile(expected, "vanha\r\n"));
    int confirmations = 0;
    QStringList offered;
    QString title;
    QStringList filters;
    // Types the name into the dialog and confirms it; answers the overwrite
    // question with Yes.
    auto drive = [&] {
      // Has to be queued before Tallenna is called, because that call blocks in the dialog's event
      // loop, where this callback then runs.
      QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        // Read before the name is typed, so it holds what the program offered and not what the
        // test enters.
        offered = dialog->selectedFiles();
        // This is the name Qt gives the edit box in its own file dialog; a dialog drawn by the
        // system has no such child.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name != nullptr);
        name->setText(QStringLiteral("lista"));
        // Queued before the click on Save, which does not return while the overwrite question is
        // open. If no question comes up, the cast gives null and the count stays as it was.
        QTimer::singleShot(0, [&] {
          if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++confirmations;
            box->button(QMessageBox::Yes)->click();
          }
        });
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
      });
    };
    const QString previousFolder = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // Runs on early returns from failed comparisons too. As it is declared after `dir`, it goes
    // first and leaves the temporary folder before that folder is removed.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previousFolder); });
    kl::ExportCommands commands(nullptr);
    const kl::ExportSource source{"kissa", 1, {"saki s"}};
    drive();
    commands.Tallenna(source);
    QCOMPARE(title, QStringLiteral("Tallenna"));
    QCOMPARE(filters, QStringList{QStringLiteral("Teksitiedosto (*)")});
    QCOMPARE(confirmations, 1);
    // Typed as "lista" in the current folder, the name comes back as a full path with ".txt"
    // added.
    QCOMPARE(commands.LastSaveName(), expected);
    QCOMPARE(ReadFile(expected), QByteArray::fromStdString(kl::ExportText(source)));

    // The second save goes through the same commands object, which is where the last name is
    // remembered.
    drive();
    commands.Tallenna(source);
    QCOMPARE(offered, QStringList{expected});
    QVERIFY(Messages().empty());
  }
};

QTEST_MAIN(TestExport)
#include "test_export.moc"
