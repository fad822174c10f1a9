// Printing the result list into PDF files, read back with pdftotext: the
// header, the rows, where the pages break, one job per copy, and failures.

#ifdef __linux__
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#endif
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "common/ansi.h"
#include "common/messages.h"
#include "main/export.h"
#include "message_recorder.h"

using namespace Qt::StringLiterals;

namespace {

using kl::test::Messages;
using kl::test::RecordMessage;

const std::string kFont = "DejaVu Sans";

// A printer that prints into PDF files job0.pdf, job1.pdf, … in a folder of
// its own; its print dialog chooses `copies` and answers `accept`.
struct PrintFixture {
  QTemporaryDir dir;
  int copies = 1;
  bool accept = true;
  int dialogs = 0;
  QString target;       // empty: a file per job in `dir`
  bool noFile = false;  // true: no output file at all
  std::vector<int> copiesPerJob;
  std::vector<QString> docNames;
  kl::ExportCommands commands{
      nullptr,
      kl::ExportDesktop{
          .choosePrinter =
              [this](QWidget*, QPrinter& printer) {
                ++dialogs;
                printer.setCopyCount(copies);
                return accept;
              },
          .beforePrintJob =
              [this](QPrinter& printer, int job) {
                copiesPerJob.push_back(printer.copyCount());
                docNames.push_back(printer.docName());
                printer.setOutputFileName(noFile ? QString() : !target.isEmpty() ? target : JobFile(job));
              },
      }};

  // A page of 2000 points (wide enough for a line in a large font) by `pageHeight` points without margins.
  explicit PrintFixture(int resolution = 300, int pageHeight = 842) {
    QPrinter& printer = commands.Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(resolution);
    printer.setPageSize(
        QPageSize(QSize(2000, pageHeight), QPageSize::Point, QString(), QPageSize::ExactMatch));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
  }
  QString JobFile(int job) const { return dir.filePath(QStringLiteral("job%1.pdf").arg(job)); }
};

QString Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(30000) || process.exitCode() != 0)
    return QStringLiteral("<%1 failed>").arg(program);
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The printed lines of every page, blank lines left out and runs of blanks
// made one (pdftotext guesses the spaces of a proportional font).
std::vector<QStringList> PrintedPages(const QString& pdf) {
  QString text = Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  // pdftotext ends every page with a form feed.
  if (text.endsWith(u'\f')) text.chop(1);
  std::vector<QStringList> pages;
  for (const QString& page : text.split(u'\f')) {
    QStringList lines;
    for (const QString& line : page.split(u'\n')) {
      if (!line.trimmed().isEmpty()) lines << line.simplified();
    }
    pages.push_back(lines);
  }
  return pages;
}

kl::ExportSource Rows(int count) {
  kl::ExportSource source{"Iso  \xC4iti", count, {}};
  for (int i = 0; i < count; ++i) source.Rows.push_back("rivi " + std::to_string(i + 1) + " \xE4\xF6");
  return source;
}

QStringList Header(const kl::ExportSource& source) {
  QStringList header{QStringLiteral("Kirjainlaari v1.11"),
                     kl::FromAnsi("Anagrammeja sanoista '" + source.SourceText + "'.").simplified(),
                     QStringLiteral("Yhteensä %1 kpl.").arg(source.ResultCount)};
  if (!source.SteeringLine.empty()) header << kl::FromAnsi(source.SteeringLine);
  return header;
}

QStringList RowTexts(const kl::ExportSource& source, int from, int count) {
  QStringList rows;
  for (int i = from; i < from + count; ++i) rows << kl::FromAnsi(source.Rows[static_cast<std::size_t>(i)]);
  return rows;
}

}  // namespace

class TestPrint : public QObject {
  Q_OBJECT
  [[maybe_unused]] bool mountsOwn_ = false;  // printOntoAFullDisk can mount

private slots:
  void initTestCase() {
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext (poppler-utils) is needed");
#ifdef __linux__
    // The mount of printOntoAFullDisk, seen by this thread alone.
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

  // Where the pages break. With a 3 point font at 300 dpi the line step is
  // 12.5 pixels, rounded away from zero to 13. The rows end two steps above
  // the bottom of the printable area (inside margins of 10 mm), where the
  // page's number goes. The first page holds the header (four steps, five
  // with the line of pinned and excluded words) and then rows until y
  // reaches that height; every later page holds ceil(height / step) rows.
  void pageBreaks_data() {
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<int>("pageHeight");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("length");
    QTest::addColumn<bool>("steering");
    QTest::newRow("three rows, half pixel step") << 3 << 780 << 13 << QStringLiteral("short") << false;
    QTest::newRow("one row short of two full pages")
        << 3 << 780 << 13 << QStringLiteral("one short") << false;
    QTest::newRow("ends exactly at a page end") << 3 << 780 << 13 << QStringLiteral("exact") << false;
    QTest::newRow("large font ends exactly at a page end")
        << 72 << 720 << 300 << QStringLiteral("exact") << false;
    QTest::newRow("steering line, three rows") << 3 << 780 << 13 << QStringLiteral("short") << true;
    QTest::newRow("steering line, ends exactly at a page end")
        << 3 << 780 << 13 << QStringLiteral("exact") << true;
  }
  void pageBreaks() {
    QFETCH(int, fontSize);
    QFETCH(int, pageHeight);
    QFETCH(int, step);
    QFETCH(QString, length);
    QFETCH(bool, steering);
    PrintFixture print(300, pageHeight);
    print.commands.Printer().setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    QCOMPARE(print.commands.Printer().logicalDpiY(), 300);
    const int height = print.commands.Printer().height() - 2 * step;
    const int perPage = (height + step - 1) / step;
    const int firstPage = (height - (steering ? 5 : 4) * step + step - 1) / step;
    const int rows = length == QStringLiteral("short")       ? 3
                     : length == QStringLiteral("one short") ? firstPage + perPage - 1
                                                             : firstPage + perPage;
    kl::ExportSource source = Rows(rows);
    if (steering) source.SteeringLine = "Pidetyt sanat: kissa. Pois j\xE4tetyt sanat: ja.";
    print.commands.Tulosta(source, kFont, fontSize);
    QVERIFY(Messages().empty());

    const std::vector<QStringList> pages = PrintedPages(print.JobFile(0));
    std::vector<QStringList> expected;
    if (rows <= firstPage) {
      expected.push_back(Header(source) + RowTexts(source, 0, rows));
    } else {
      expected.push_back(Header(source) + RowTexts(source, 0, firstPage));
      expected.push_back(RowTexts(source, firstPage, rows - firstPage));
      if (rows == firstPage + perPage) expected.emplace_back();  // the empty last page
    }
    for (std::size_t i = 0; i < expected.size(); ++i)
      expected[i] << QStringLiteral("Sivu %1 / %2").arg(i + 1).arg(expected.size());
    QCOMPARE(pages.size(), expected.size());
    for (std::size_t i = 0; i < pages.size(); ++i) QCOMPARE(pages[i], expected[i]);
  }

  // Every printed word lies at least 10 mm inside the page's edges, also when
  // the printer offers no margins of its own, and wider margins are kept.
  void marginsAtLeastTenMillimetres_data() {
    QTest::addColumn<double>("ownMm");  // the printer's own margins
    QTest::addColumn<double>("leastMm");
    QTest::newRow("none of its own") << 0.0 << 10.0;
    QTest::newRow("wider of its own") << 15.0 << 15.0;
  }
  void marginsAtLeastTenMillimetres() {
    QFETCH(double, ownMm);
    QFETCH(double, leastMm);
    PrintFixture print(300, 300);
    print.commands.Printer().setPageSize(QPageSize(QPageSize::A4));
    print.commands.Printer().setPageMargins(QMarginsF(ownMm, ownMm, ownMm, ownMm), QPageLayout::Millimeter);
    kl::ExportSource source = Rows(200);
    source.Rows[3] = std::string(400, 'x');  // as wide as the page allows and more: cut at the margin
    print.commands.Tulosta(source, kFont, 12);
    QVERIFY(Messages().empty());
    const QString bbox =
        Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), print.JobFile(0), QStringLiteral("-")});
    const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    const auto size = page.match(bbox);
    QVERIFY(size.hasMatch());
    const double least = leastMm / 25.4 * 72 - 0.5;  // points, and a little for rounding
    int words = 0, pages = 0;
    for (auto it = page.globalMatch(bbox); it.hasNext(); it.next()) ++pages;
    for (auto it = word.globalMatch(bbox); it.hasNext();) {
      const auto m = it.next();
      ++words;
      if (m.captured(5).startsWith(u'x')) continue;  // the overlong row, cut by the margin's clip
      QVERIFY2(m.captured(1).toDouble() >= least && m.captured(2).toDouble() >= least,
               qPrintable(m.captured(0)));
      QVERIFY2(m.captured(3).toDouble() <= size.captured(1).toDouble() - least &&
                   m.captured(4).toDouble() <= size.captured(2).toDouble() - least,
               qPrintable(m.captured(0)));
    }
    QVERIFY(words > 600);
    QVERIFY(pages >= 2);
    QVERIFY(bbox.contains(QStringLiteral(">Sivu</word>")));
  }

  // Three copies are three jobs of one copy each, each titled "Kirjainlaari"
  // and holding the whole list once; the printer keeps the three for next time.
  void copiesAreJobs() {
    PrintFixture print;
    print.copies = 3;
    const kl::ExportSource source = Rows(5);
    print.commands.Tulosta(source, kFont, 10);
    QVERIFY(Messages().empty());
    QCOMPARE(print.copiesPerJob, (std::vector<int>{1, 1, 1}));
    QCOMPARE(print.docNames, (std::vector<QString>(3, QStringLiteral("Kirjainlaari"))));
    QCOMPARE(print.commands.Printer().copyCount(), 3);
    for (int job = 0; job < 3; ++job) {
      const std::vector<QStringList> pages = PrintedPages(print.JobFile(job));
      QCOMPARE(pages.size(), 1u);
      QCOMPARE(pages[0], Header(source) + RowTexts(source, 0, 5) << QStringLiteral("Sivu 1 / 1"));
      QVERIFY(Run(QStringLiteral("pdfinfo"), {print.JobFile(job)}).contains(QStringLiteral("Kirjainlaari")));
    }
    QVERIFY(!QFile::exists(print.JobFile(3)));
  }

  void nothingPrinted_data() {
    QTest::addColumn<QByteArray>("sourceText");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("dialogs");
    QTest::addColumn<QString>("message");
    QTest::newRow("before any run") << QByteArray() << true << 1 << 0
                                    << QStringLiteral("Luo ensin anagrammeja ja tulosta vasta sitten!");
    QTest::newRow("dialog cancelled") << QByteArray("kissa") << false << 1 << 1 << QString();
    QTest::newRow("no copies") << QByteArray("kissa") << true << 0 << 1 << QString();
  }
  void nothingPrinted() {
    QFETCH(QByteArray, sourceText);
    QFETCH(bool, accept);
    QFETCH(int, copies);
    QFETCH(int, dialogs);
    QFETCH(QString, message);
    PrintFixture print;
    print.accept = accept;
    print.copies = copies;
    print.commands.Tulosta(kl::ExportSource{sourceText.toStdString(), 0, {""}}, kFont, 10);
    QCOMPARE(print.dialogs, dialogs);
    QVERIFY(print.docNames.empty());
    QVERIFY(QDir(print.dir.path()).isEmpty());
    if (message.isEmpty()) {
      QVERIFY(Messages().empty());
    } else {
      QCOMPARE(Messages().size(), 1u);
      QCOMPARE(Messages()[0].kind, kl::MessageRecord::Kind::Plain);
      QCOMPARE(Messages()[0].text, message);
    }
  }

  // The real print dialog: printer and copies, printing to a file offered,
  // no page range and no selection. Cancelling it prints nothing.
  void printDialog() {
    kl::ExportCommands commands(nullptr);
    QPrinter& printer = commands.Printer();
    QTemporaryDir dir;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("tuloste.pdf")));
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      seen = true;
      // Closed whatever the checks below find, so that a failure cannot hang.
      const auto closeDialog = qScopeGuard([dialog] { dialog->reject(); });
      QVERIFY(dialog->testOption(QAbstractPrintDialog::PrintToFile));
      QVERIFY(!dialog->testOption(QAbstractPrintDialog::PrintPageRange));
      QVERIFY(!dialog->testOption(QAbstractPrintDialog::PrintSelection));
      QVERIFY(!dialog->testOption(QAbstractPrintDialog::PrintCurrentPage));
      // Nor its controls, with the dialog's options opened ("Valinnat >>"):
      // the page range is not there to be chosen.
      for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text().endsWith(QStringLiteral(">>"))) button->click();
      }
      for (const char* name : {"printRange", "from", "to", "pagesRadioButton", "printSelection"}) {
        auto* control = dialog->findChild<QWidget*>(QString::fromLatin1(name));
        // Shown unless it or a parent is hidden; a tab page the user can turn
        // to counts as shown.
        bool shown = control != nullptr;
        for (QWidget* w = control; shown && w != dialog; w = w->parentWidget()) {
          const bool tabPage = qobject_cast<QStackedWidget*>(w->parentWidget()) != nullptr;
          if (w->isHidden() && !tabPage) shown = false;
        }
        QVERIFY2(!shown || !control->isEnabled(), name);
      }
    });
    commands.Tulosta(Rows(1), kFont, 10);
    QVERIFY(seen);
    QVERIFY(Messages().empty());
    QVERIFY(QDir(dir.path()).isEmpty());
  }

  // A job that cannot begin ends the command with the standard error box; the
  // remaining copies are not tried.
#ifdef __linux__
  // A document that does not fit on the disk (a small file system of the
  // test's own; root only): the file named, the reason in Finnish, and no
  // document cut short left behind. A pipe that nobody reads is refused at
  // once: opening it would wait for a reader for good.
  // An old document in the file's place stays whole: the new one went into a
  // file beside it, which is gone again.
  void printOntoAFullDiskOrAPipe_data() {
    QTest::addColumn<bool>("pipe");
    QTest::addColumn<bool>("old");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk") << false << false << QStringLiteral("levyllä ei ole tarpeeksi tilaa.");
    QTest::newRow("full disk, an old document kept")
        << false << true << QStringLiteral("levyllä ei ole tarpeeksi tilaa.");
    QTest::newRow("pipe nobody reads") << true << false << QStringLiteral("kukaan ei lue putkea.");
  }
  void printOntoAFullDiskOrAPipe() {
    QFETCH(bool, pipe);
    QFETCH(bool, old);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    if (!pipe) {
      if (!mountsOwn_) QSKIP("no mount namespace of our own (not root?)");
      QVERIFY(::mount("kl-test", dir.path().toLocal8Bit().constData(), "tmpfs", 0, "size=64k") == 0);
    }
    PrintFixture print;
    print.target = dir.filePath(QStringLiteral("tuloste.pdf"));
    if (pipe) QCOMPARE(::mkfifo(QFile::encodeName(print.target).constData(), 0600), 0);
    const QByteArray oldDocument = "%PDF-1.4 the document printed before\n";
    if (old) {
      QFile file(print.target);
      QVERIFY(file.open(QIODevice::WriteOnly));
      QCOMPARE(file.write(oldDocument), oldDocument.size());
    }
    print.commands.Tulosta(Rows(20000), kFont, 10);
    QCOMPARE(Messages().size(), 1u);
    QCOMPARE(Messages()[0].text, QStringLiteral("Tulostaminen tiedostoon %1 epäonnistui: %2")
                                     .arg(QDir::toNativeSeparators(print.target), reason));
    QCOMPARE(QFileInfo::exists(print.target), pipe || old);
    const QStringList left =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    QCOMPARE(left, (pipe || old) ? QStringList{QStringLiteral("tuloste.pdf")} : QStringList{});
    if (old) {
      QFile file(print.target);
      QVERIFY(file.open(QIODevice::ReadOnly));
      QCOMPARE(file.readAll(), oldDocument);
    }
    // The printer names the file chosen again, not the one beside it.
    QCOMPARE(print.commands.Printer().outputFileName(), print.target);
    if (!pipe) QVERIFY(::umount(dir.path().toLocal8Bit().constData()) == 0);
  }
#endif

  // A print over an old document replaces it whole, with the old file's
  // permissions, and leaves no other file behind.
  void printOverAnOldDocument() {
    PrintFixture print;
    print.target = print.dir.filePath(QStringLiteral("tuloste.pdf"));
    {
      QFile file(print.target);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("vanha");
    }
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(print.target, permissions));
    const kl::ExportSource source = Rows(3);
    print.commands.Tulosta(source, kFont, 10);
    QVERIFY(Messages().empty());
    QCOMPARE(PrintedPages(print.target), (std::vector<QStringList>{Header(source) + RowTexts(source, 0, 3)
                                                                   << QStringLiteral("Sivu 1 / 1")}));
#ifdef Q_OS_UNIX
    QCOMPARE(QFileInfo(print.target).permissions() & ~QFileDevice::ReadUser & ~QFileDevice::WriteUser,
             permissions);
#endif
    QCOMPARE(QDir(print.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("tuloste.pdf")});
    QCOMPARE(print.commands.Printer().outputFileName(), print.target);
  }

  void printerFails_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    QTest::newRow("file in a folder that is a file")
        << QStringLiteral("tiedosto/tuloste.pdf") << QStringLiteral("Not a directory.");
    QTest::newRow("no printer and no file")
        << QString() << QStringLiteral("There is no default printer currently selected.");
  }
  void printerFails() {
    QFETCH(QString, target);
    QFETCH(QString, message);
    if (target.isEmpty() && !QPrinterInfo::availablePrinterNames().isEmpty())
      QSKIP("this machine has printers");
    PrintFixture print;
    print.copies = 2;
    QFile blocker(print.dir.filePath(QStringLiteral("tiedosto")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A target of its own for every job; an empty name stays empty.
    print.target = target.isEmpty() ? QStringLiteral("") : print.dir.filePath(target);
    print.noFile = target.isEmpty();
    print.commands.Tulosta(Rows(2), kFont, 10);
    QCOMPARE(print.docNames.size(), 1u);
    QCOMPARE(Messages().size(), 1u);
    QCOMPARE(Messages()[0].kind, kl::MessageRecord::Kind::Standard);
    QCOMPARE(Messages()[0].title, QStringLiteral("Kirjainlaari"));
    // A file that cannot be written is named.
    QCOMPARE(Messages()[0].text, target.isEmpty()
                                     ? message
                                     : QStringLiteral("Tulostaminen tiedostoon %1 epäonnistui: %2")
                                           .arg(QDir::toNativeSeparators(print.target), message));

    // The printer is usable again once the fault is gone.
    Messages().clear();
    print.target.clear();
    print.noFile = false;
    const kl::ExportSource source = Rows(2);
    print.commands.Tulosta(source, kFont, 10);
    QVERIFY(Messages().empty());
    QCOMPARE(PrintedPages(print.JobFile(0)), (std::vector<QStringList>{Header(source) + RowTexts(source, 0, 2)
                                                                       << QStringLiteral("Sivu 1 / 1")}));
    QCOMPARE(PrintedPages(print.JobFile(1)), PrintedPages(print.JobFile(0)));
    QCOMPARE(print.commands.Printer().resolution(), 300);
  }
};

QTEST_MAIN(TestPrint)
#include "test_print.moc"
