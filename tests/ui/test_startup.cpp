// Start-up and shut-down of the real main window against one settings folder:
// the start-up picture, two starts (the start counted, the position restored),
// the missing and the unreadable dictionary, a refused save, a damaged
// settings file, a settings lock held elsewhere, closing during a run, the
// log-off query and, last, "&Lopeta", which saves as the close does.

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <QAbstractFileIconProvider>
#include <QAbstractProxyModel>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>

#include "common/file_dialogs.h"
#include "common/spinedit.h"
#include "main/result_list.h"
#include "splash/splash.h"
#include "window_fixture.h"

using namespace kl;
using namespace Qt::StringLiterals;

namespace {

// Reads the text as the window shows it, found by object name, so a check also covers the step
// from the settings to the label.
QString LabelText(TMainForm& form, const char* name) {
  return test::Child<QLabel>(&form, name)->text();
}

}  // namespace

class TestStartup : public QObject {
  Q_OBJECT

  std::unique_ptr<test::SettingsFolder> folder_;

private slots:
  void initTestCase() { folder_ = std::make_unique<test::SettingsFolder>(); }
  // Runs before each test and each data row, so the message counts below start from zero.
  void init() { test::Messages().clear(); }

  void applicationSetUp() {
    // Acts on the one application object of the process, so the name, style and locale set here
    // stay in force for the tests after it.
    QVERIFY(SetUpApplication(*qApp));  // Qt's Finnish translations found
    QCOMPARE(QCoreApplication::applicationName(), u"Kirjainlaari"_s);
    // translate() returns its source text when it finds no translation, so any other result proves
    // that one is loaded.
    QVERIFY(QCoreApplication::translate("QPlatformTheme", "Cancel") != u"Cancel"_s);
    // The slash is added before the conversion so that it, too, becomes a backslash on Windows.
    QCOMPARE(ProgramFolder(), QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + u'/'));
    // Group titles on their frames, as the windows were laid out, and no
    // theme icons on dialog buttons.
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    // The cast gives null when the style is not a proxy, and the next lines would then go through
    // a null pointer.
    QVERIFY(style);
#ifdef Q_OS_WIN
    QCOMPARE(style->baseStyle()->name(), u"windowsvista"_s);
#else
    QCOMPARE(style->baseStyle()->name(), u"windows"_s);
#endif
    QCOMPARE(QApplication::style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons), 0);
    QCOMPARE(QLocale().language(), QLocale::Finnish);
  }

  // The file dialogs speak Finnish throughout: the type of a folder and the
  // dates in the list, which Qt's translations and the system's locale leave
  // in English.
  void fileDialogsFinnish() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"kansio"_s));
    QFileDialog dialog;
    UseFinnishFileDialog(dialog);
    // The icon provider and the proxy model act only on Qt's own dialog; a native one ignores
    // both.
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    const QFileInfo folder(dir.filePath(u"kansio"_s));
    QCOMPARE(dialog.iconProvider()->type(folder), u"Kansio"_s);
    dialog.setDirectory(dir.path());
    QAbstractItemModel* list = dialog.proxyModel();
    QVERIFY(list);
    // The dialog's list is fed by a proxy with the file system model behind it. Paths can be
    // looked up only in the source model.
    auto* files = qobject_cast<QFileSystemModel*>(static_cast<QAbstractProxyModel*>(list)->sourceModel());
    QVERIFY(files);
    // The index is carried over to the proxy, because the text to check is the one the list shows,
    // not the source model's own.
    const QModelIndex entry =
        static_cast<QAbstractProxyModel*>(list)->mapFromSource(files->index(folder.filePath()));
    // Column 3 of a QFileSystemModel is the date modified, after name, size and type.
    const QString date = entry.siblingAtColumn(3).data().toString();
    QCOMPARE(
        date,
        QLocale(QLocale::Finnish, QLocale::Finland).toString(folder.lastModified(), QLocale::ShortFormat));
  }

  void splashPicture() {
    // Started before the picture is built. Started afterwards, it could read just under 1000 ms
    // although the picture had stayed its full time.
    QElapsedTimer shown;
    shown.start();
    TFormSplash splash;
    QVERIFY(splash.isVisible());
    QCOMPARE(splash.size(), QSize(340, 227));
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(splash.geometry().center(), QGuiApplication::primaryScreen()->geometry().center());
    auto* picture = test::Child<QLabel>(&splash, "Image1");
    QCOMPARE(picture->pixmap().size(), QSize(340, 227));
    // Building the picture must not use up the wait; the timer is still running here and close()
    // sits it out.
    QVERIFY(!splash.TimerFired());
    QVERIFY(splash.close());  // waits for the timer
    QVERIFY(splash.TimerFired());
    QVERIFY(shown.elapsed() >= 1000);
    QVERIFY(!splash.isVisible());
  }

  void twoStarts() {
    QElapsedTimer started;
    started.start();
    auto first = test::StartProgram();
    QVERIFY(started.elapsed() >= 1000);  // the picture stayed its second
    // The picture may be gone or only hidden, and first() must not be called on an empty list,
    // hence the order of the two conditions.
    QVERIFY(first->findChildren<TFormSplash*>().isEmpty() ||
            !first->findChildren<TFormSplash*>().first()->isVisible());
    QCOMPARE(LabelText(*first, "lbKaynnistykset"), u"1"_s);
    QCOMPARE(LabelText(*first, "lbLuodut"), u"0"_s);
    // No window has been closed yet in this folder, so this is the place the window takes without
    // a position stored by an earlier run.
    QCOMPARE(first->pos(), QPoint(140, 100));
    first->move(200, 150);
    QVERIFY(first->HintsShown());
    first->MutableSettings().Vihjeet = false;  // as the settings dialog would
    QVERIFY(first->close());
    QVERIFY(first->SettingsDialogReleased());
    // The words are released by the close itself; the window object still exists here.
    QCOMPARE(first->WordEngine().WordCount(), 0);
    QCOMPARE(test::SettingsFolder::Stored().Kaynnistykset, 1);
    // An ordinary close stores the window as hidden. Leaving through "&Lopeta" stores "1" instead,
    // as the last test checks.
    QCOMPARE(test::SettingsFolder::StoredText("Visible"), std::string("0"));
    // Only left and top are compared; the right and bottom edges that follow depend on the size of
    // the window.
    QVERIFY(QString::fromStdString(test::SettingsFolder::StoredText("NormPos")).startsWith(u"200,150,"_s));
    first.reset();  // the position was stored at the close, not again now
    QCOMPARE(test::SettingsFolder::StoredText("Visible"), std::string("0"));

    auto second = test::StartProgram();
    QCOMPARE(LabelText(*second, "lbKaynnistykset"), u"2"_s);
    QCOMPARE(second->pos(), QPoint(200, 150));
    QVERIFY(!second->HintsShown());  // hints off from the start
    // Hints go back on, since the tests after this one read the same stored settings.
    second->MutableSettings().Vihjeet = true;
    QVERIFY(second->close());
    QCOMPARE(test::SettingsFolder::Stored().Kaynnistykset, 2);
    QVERIFY(test::Messages().empty());
  }

  void missingDictionary() {
    // Only the dictionary name is changed in what is already stored, so the start count runs on
    // from the earlier tests.
    Settings settings = test::SettingsFolder::Stored();
    settings.Sanasto = "ei_ole.dic";
    test::SettingsFolder::Store(settings);
    auto form = test::StartProgram();
    QCOMPARE(test::Messages().size(), std::size_t{1});
    QCOMPARE(test::Messages()[0].kind, MessageRecord::Kind::Plain);
    QCOMPARE(test::Messages()[0].title, u"Kirjainlaari"_s);
    QCOMPARE(test::Messages()[0].text,
             u"Sanastotiedostoa ei löydy! Aseta uusi sanasto asetuksista.\r(Nykyinen asetus: ei_ole.dic)"_s);
    QCOMPARE(LabelText(*form, "StatusPanel0"), u"0 words loaded"_s);
    // A start without a dictionary still counts: with n stored, the label shows n + 1.
    QCOMPARE(LabelText(*form, "lbKaynnistykset"), QString::number(settings.Kaynnistykset + 1));
    test::Child<QLineEdit>(form.get(), "edSanat")->setText(u"kissa"_s);
    // Drops the start-up message so that the size below counts only what the click brings up.
    test::Messages().clear();
    QTest::mouseClick(test::Child<QPushButton>(form.get(), "btOK"), Qt::LeftButton);
    QCOMPARE(test::Messages().size(), std::size_t{1});
    QCOMPARE(test::Messages()[0].text, u"Sanoja ei ole ladattu!"_s);
    // The close writes the window's settings to the shared folder, so the proper name has to be
    // back first or the next start would miss its dictionary as well.
    form->MutableSettings().Sanasto = "suomi.dic";
    QVERIFY(form->close());
  }

  void unreadableDictionary() {
    // A file that exists but cannot be read: start-up shows the error and
    // completes with what was read.
    Settings settings = test::SettingsFolder::Stored();
    settings.Sanasto = "../../../../../../../../../../../../proc/self/mem";
    test::SettingsFolder::Store(settings);
    auto form = test::StartProgram();
    QCOMPARE(test::Messages().size(), std::size_t{1});
    QCOMPARE(test::Messages()[0].kind, MessageRecord::Kind::Standard);
    QCOMPARE(test::Messages()[0].title, u"Kirjainlaari"_s);
    QVERIFY(test::Messages()[0].text.endsWith(u'.'));
    // The file named.
    QVERIFY2(test::Messages()[0].text.startsWith(u"Sanastoa "_s) &&
                 test::Messages()[0].text.contains(QDir::toNativeSeparators(u"proc/self/mem"_s)),
             qPrintable(test::Messages()[0].text));
    QCOMPARE(LabelText(*form, "lbKaynnistykset"), QString::number(settings.Kaynnistykset + 1));
    QCOMPARE(LabelText(*form, "lbVersio"), u"1.11"_s);
    QVERIFY(form->findChildren<TFormSplash*>().isEmpty() ||
            !form->findChildren<TFormSplash*>().first()->isVisible());
    form->MutableSettings().Sanasto = "suomi.dic";
    QVERIFY(form->close());
  }

  void refusedSaveKeepsTheWindow() {
    auto form = test::StartProgram();
    const int words = form->WordEngine().WordCount();
    // With no words loaded, the later check that the count is unchanged would hold even if the
    // words had been dropped.
    QVERIFY(words > 0);
    // A copy, so the comparison after the refused close is with the values from before it.
    const Settings inMemory = form->CurrentSettings();
    // Checked because with a folder still open to writing the close would succeed and the test
    // would show nothing.
    QVERIFY(folder_->RefuseWrites(true));

    QVERIFY(!form->close());
    QVERIFY(form->isVisible());
    QCOMPARE(test::Messages().size(), std::size_t{1});
    QCOMPARE(test::Messages()[0].kind, MessageRecord::Kind::Standard);
    QCOMPARE(test::Messages()[0].title, u"Kirjainlaari"_s);
    QVERIFY2(test::Messages()[0].text.contains(u"Sanasto"_s), qPrintable(test::Messages()[0].text));
    QVERIFY(test::Messages()[0].text.endsWith(u'.'));
    // The save has to come before anything is released; a failure then leaves the dialog, the
    // words and the settings whole.
    QVERIFY(!form->SettingsDialogReleased());
    QCOMPARE(form->WordEngine().WordCount(), words);
    QVERIFY(form->CurrentSettings() == inMemory);

    // The window still works, and closes once the folder is back.
    test::Child<QLineEdit>(form.get(), "edSanat")->setText(u"kissa"_s);
    QTest::mouseClick(test::Child<QPushButton>(form.get(), "btOK"), Qt::LeftButton);
    QVERIFY(form->CurrentExportSource().ResultCount > 0);
    // Must be undone before the test ends, or the closes in the later tests would be refused too.
    QVERIFY(folder_->RefuseWrites(false));
    QVERIFY(form->close());
    // The refused attempt must not count the start a second time.
    QCOMPARE(test::SettingsFolder::Stored().Kaynnistykset, inMemory.Kaynnistykset);
    QCOMPARE(test::SettingsFolder::Stored().Luodut, form->CurrentSettings().Luodut);
  }

  void damagedSettingsFileIsToldOnceAtStart() {
#ifdef _WIN32
    QSKIP("the settings live in the registry, not in a file");
#else
    const Settings stored = test::SettingsFolder::Stored();
    const QString file = folder_->KeyFolder() + u"/registry.reg"_s;
    QByteArray text = test::ReadFile(file);
    // A line break inside a value: that line cannot be read, the rest can.
    QVERIFY(text.contains("\"Font\"=\""));
    // A value X turns into a line ending in "a and a next line starting with bX. The quote before
    // Font keeps longer names that merely end in Font from matching.
    text.replace("\"Font\"=\"", "\"Font\"=\"a\r\nb");
    QVERIFY(test::WriteFile(file, text));

    auto form = test::StartProgram();
    QCOMPARE(test::Messages().size(), std::size_t{1});
    QCOMPARE(test::Messages()[0].kind, MessageRecord::Kind::Standard);
    // The space after the name matters: without it the check would also be met by the name of the
    // .bak file, which begins with the same path.
    QVERIFY2(test::Messages()[0].text.contains(file + u' '), qPrintable(test::Messages()[0].text));
    QVERIFY2(test::Messages()[0].text.contains(file + u".bak"_s), qPrintable(test::Messages()[0].text));
    // The copy must hold the damaged bytes exactly as they were, since it is the only place where
    // the unreadable line survives.
    QCOMPARE(test::ReadFile(file + u".bak"_s), text);
    // The count and the total come from lines that could still be read, so they go on from the
    // stored values instead of starting over.
    QCOMPARE(form->CurrentSettings().Kaynnistykset, stored.Kaynnistykset + 1);
    QCOMPARE(form->CurrentSettings().Luodut, stored.Luodut);
    QVERIFY(form->close());

    test::Messages().clear();
    // The file has been written afresh by now, so a second start finds nothing to report.
    auto again = test::StartProgram();
    QVERIFY(test::Messages().empty());
    QVERIFY(again->close());
#endif
  }

  // SIGTERM or SIGINT while start-up shows a box (here a damaged settings
  // line): the box closes, the next one (a missing dictionary) is not shown,
  // and once started the window closes and saves as a close does.
  void endAsClosedDuringStartUpBox() {
#ifdef _WIN32
    QSKIP("the settings live in the registry, not in a file");
#else
    Settings stored = test::SettingsFolder::Stored();
    stored.Sanasto = "ei_ole.dic";
    test::SettingsFolder::Store(stored);
    const QString file = folder_->KeyFolder() + u"/registry.reg"_s;
    QByteArray text = test::ReadFile(file);
    text.replace("\"Font\"=\"", "\"Font\"=\"a\r\nb");
    QVERIFY(test::WriteFile(file, text));
    SetMessageHook([](const MessageRecord& record) {
      test::RecordMessage(record);
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<TMainForm*>(window)) return form->EndAsClosed();
      }
    });
    auto form = test::StartProgram();
    SetMessageHook(&test::RecordMessage);
    QCOMPARE(test::Messages().size(), std::size_t{1});
    QVERIFY(test::Messages()[0].text.contains(file));
    QTRY_VERIFY(!form->isVisible());
    QVERIFY(form->SettingsDialogReleased());
    QCOMPARE(test::SettingsFolder::Stored().Kaynnistykset, stored.Kaynnistykset + 1);
    QCOMPARE(test::Messages().size(), std::size_t{1});
    Settings back = test::SettingsFolder::Stored();
    back.Sanasto = "suomi.dic";
    test::SettingsFolder::Store(back);
#endif
  }

  // A settings file without the dictionary's line starts with the default
  // dictionary and stores its name back.
  void settingsFileWithoutSanastoLine() {
#ifdef _WIN32
    QSKIP("the settings live in the registry, not in a file");
#else
    const QString file = folder_->KeyFolder() + u"/registry.reg"_s;
    {
      auto first = test::StartProgram();
      QVERIFY(first->close());
    }
    QByteArray text = test::ReadFile(file);
    const qsizetype at = text.indexOf("\"Sanasto\"=");
    QVERIFY(at >= 0);
    text.remove(at, text.indexOf("\r\n", at) + 2 - at);
    QVERIFY(test::WriteFile(file, text));
    test::Messages().clear();
    auto form = test::StartProgram();
    QVERIFY(test::Messages().empty());
    QVERIFY(form->WordEngine().WordCount() > 0);
    QVERIFY(form->close());
    QCOMPARE(test::SettingsFolder::StoredText("Sanasto"), std::string("suomi.dic"));
#endif
  }

  void settingsLockHeldElsewhereKeepsTheWindowOpen() {
#ifdef _WIN32
    QSKIP("the registry has no lock file");
#else
    // Started before the lock is taken, so only the close runs into it.
    auto form = test::StartProgram();
    // The name is encoded before the fork, which leaves the child nothing but system calls to
    // make.
    const QByteArray lock = QFile::encodeName(folder_->KeyFolder() + u"/registry.reg.lock"_s);
    // The child writes one byte here once it holds the lock.
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    // The child never returns into the test: it waits until killed or leaves through _exit, so no
    // destructors or Qt clean-up run twice.
    const pid_t holder = ::fork();
    if (holder == 0) {
      // A copy that took the lock and stopped.
      const int fd = ::open(lock.constData(), O_RDWR | O_CREAT, 0600);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "x", 1) != 1) ::_exit(2);
      ::alarm(60);
      while (true) ::pause();
    }
    char c = 0;
    // Blocks until the lock is held; without this the close could get in first and succeed.
    QCOMPARE(::read(ready[0], &c, 1), ssize_t{1});
    bool eventsWentOn = false;
    // Nothing but the close runs the event loop between here and the check, so the flag is set
    // only if the close keeps handling events while it waits for the lock.
    QTimer::singleShot(200, form.get(), [&] { eventsWentOn = true; });

    QVERIFY(!form->close());
    QVERIFY(form->isVisible());
    QVERIFY(eventsWentOn);
    QCOMPARE(test::Messages().size(), std::size_t{1});
    QCOMPARE(test::Messages()[0].kind, MessageRecord::Kind::Standard);
    QVERIFY2(test::Messages()[0].text.contains(QFile::decodeName(lock)),
             qPrintable(test::Messages()[0].text));
    QVERIFY(!form->SettingsDialogReleased());

    ::kill(holder, SIGKILL);
    // Once the child has been waited for it is gone and its lock with it, so the next close can
    // save.
    QCOMPARE(::waitpid(holder, nullptr, 0), holder);
    ::close(ready[0]);
    ::close(ready[1]);
    QVERIFY(form->close());
#endif
  }

  // The close is held until the run has stopped, so that the run's anagrams
  // are saved; the run then ends without its "0 anagrammia ..." notice, which
  // would hold the program open.
  void closeDuringRunSavesTheRun_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("rowsBeforeClose");
    QTest::newRow("rows found") << u"kirjainlaarin anagrammit"_s << 2;
    // With 0 rows asked for, the close is made as soon as the run is under way.
    QTest::newRow("nothing found") << u"kirjainlaarin anagrammit7"_s << 0;
  }
  void closeDuringRunSavesTheRun() {
    QFETCH(QString, source);
    QFETCH(int, rowsBeforeClose);
    auto form = test::StartProgram();
    const int totalBefore = form->CurrentSettings().Luodut;
    auto* grid = test::Child<ResultListView>(form.get(), "sgAnagrammit");
    test::Child<TRxSpinEdit>(form.get(), "seMaxWords")->SetValue(5);
    test::Child<QLineEdit>(form.get(), "edSanat")->setText(source);
    bool closeRefusedDuringRun = false;
    // The callback is set before the click because it is called from inside the run. It returns
    // false until the moment has come; the variables it captures by reference must outlive the
    // click.
    test::WhileRunning([&] {
      if (!form->IsRunning() || grid->model()->rowCount() < rowsBeforeClose) return false;
      closeRefusedDuringRun = !form->close();  // the title bar's close
      return true;
    });
    // The run takes place within the click, so this line returns only when it has ended.
    QTest::mouseClick(test::Child<QPushButton>(form.get(), "btOK"), Qt::LeftButton);
    QVERIFY(closeRefusedDuringRun);
    QVERIFY(!form->isVisible());  // closed once the run had finished
    // The list is empty when all is well, so its first entry may be read only after a test for
    // that.
    QVERIFY2(test::Messages().empty(), test::Messages().empty() ? "" : qPrintable(test::Messages()[0].text));
    const int rows = form->CurrentExportSource().ResultCount;
    QVERIFY(rows >= rowsBeforeClose);
    // Fewer rows than the limit shows that the close cut the run short.
    QVERIFY(rows < kResultLimit);
    // A total of 10 and 4 rows found, for example, must be stored as 14.
    QCOMPARE(test::SettingsFolder::Stored().Luodut, totalBefore + rows);
    QVERIFY(form->SettingsDialogReleased());
  }

  void logOffQuerySavesAndReleasesNothing() {
    auto form = test::StartProgram();
    // This start is already included in the count, so the same number is expected in the folder
    // after the query.
    const int starts = form->CurrentSettings().Kaynnistykset;
    QVERIFY(form->CommitData());
    QCOMPARE(test::SettingsFolder::Stored().Kaynnistykset, starts);
    // A cancelled log-off: the program carries on as it was.
    QVERIFY(!form->SettingsDialogReleased());
    QVERIFY(form->WordEngine().WordCount() > 0);
    QVERIFY(form->isVisible());
    QVERIFY(form->close());
  }

  // Last: "&Lopeta" tells the event loop to end, which holds for the rest of
  // this process. It saves as closing the window does: the settings, the
  // counters and the position; a refused save keeps the program running.
  void lopetaSavesAsClosing() {
    auto form = test::StartProgram();
    form->move(210, 160);
    const Settings stored = test::SettingsFolder::Stored();
    form->MutableSettings().Toista = !stored.Toista;
    form->MutableSettings().PrintFont = "DejaVu Serif";
    QVERIFY(folder_->RefuseWrites(true));
    test::Child<QAction>(form.get(), "Lopeta1")->trigger();
    QVERIFY(form->isVisible());
    QCOMPARE(test::Messages().size(), std::size_t{1});
    QCOMPARE(test::Messages()[0].kind, MessageRecord::Kind::Standard);
    QVERIFY(!form->IsTerminating());
    QVERIFY(folder_->RefuseWrites(false));
    test::Messages().clear();

    test::Child<QAction>(form.get(), "Lopeta1")->trigger();
    QVERIFY(!form->isVisible());
    QVERIFY(test::Messages().empty());
    const Settings inMemory = form->CurrentSettings();
    form.reset();
    const Settings after = test::SettingsFolder::Stored();
    QVERIFY(after == inMemory);
    QCOMPARE(after.Kaynnistykset, stored.Kaynnistykset + 1);
    QCOMPARE(after.Toista, !stored.Toista);
    QCOMPARE(after.PrintFont, std::string("DejaVu Serif"));
    QVERIFY(QString::fromStdString(test::SettingsFolder::StoredText("NormPos")).startsWith(u"210,160,"_s));

    // During a run: the search stops at once, and the rows it found are
    // counted in what is saved.
    auto running = test::StartProgram();
    const std::int32_t totalBefore = running->CurrentSettings().Luodut;
    auto* grid = test::Child<ResultListView>(running.get(), "sgAnagrammit");
    test::Child<TRxSpinEdit>(running.get(), "seMaxWords")->SetValue(5);
    test::Child<QLineEdit>(running.get(), "edSanat")->setText(u"kirjainlaarin anagrammit"_s);
    test::WhileRunning([&] {
      if (!running->IsRunning() || grid->model()->rowCount() < 2) return false;
      test::Child<QAction>(running.get(), "Lopeta1")->trigger();
      return true;
    });
    running->btOKClick();
    QVERIFY(running->IsTerminating());
    QVERIFY(!running->isVisible());
    QVERIFY(test::Messages().empty());
    const std::int32_t rows = running->CurrentExportSource().ResultCount;
    QVERIFY(rows >= 2);
    QVERIFY(rows < kResultLimit);
    running.reset();
    QCOMPARE(test::SettingsFolder::Stored().Kaynnistykset, stored.Kaynnistykset + 2);
    QCOMPARE(test::SettingsFolder::Stored().Luodut, totalBefore + rows);
  }
};

// Makes the application object that qApp and the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
