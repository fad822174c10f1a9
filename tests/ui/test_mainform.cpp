// The main window driven as a user drives it, on the bundled dictionary:
// a run and its rows, the refused requests, a cancelled long run, the limit
// coupling typed into the spin edits, the hints switch and the settings
// dialog applied to the window.

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>

#include "asetukset/asetukset.h"
#include "common/ansi.h"
#include "common/fontcombo.h"
#include "common/spinedit.h"
#include "engine/engine.h"
#include "headless_window.h"
#include "limit_coupling_cases.h"
#include "main/export.h"
#include "main/result_list.h"
#include "run/generation_run.h"
#include "window_fixture.h"

using namespace kl;
using namespace Qt::StringLiterals;

class TestMainForm : public QObject {
  Q_OBJECT

  std::unique_ptr<test::SettingsFolder> folder_;
  // Declared after folder_, so that even without cleanupTestCase the window would be destroyed
  // while the settings folder still exists.
  std::unique_ptr<TMainForm> form_;

  template <typename T>
  T* C(const char* name) {
    return test::Child<T>(form_.get(), name);
  }
  TRxSpinEdit* Spin(const char* name) { return C<TRxSpinEdit>(name); }
  QString LimitTexts() {
    QStringList texts;
    for (const char* name : {"seWordMinLength", "seWordMaxLength", "seMinWords", "seMaxWords"})
      texts << Spin(name)->Text();
    return texts.join(u',');
  }
  QStringList Rows() {
    QStringList rows;
    for (const std::string& row : form_->CurrentExportSource().Rows) rows << QString::fromLatin1(row.c_str());
    return rows;
  }
  void SetLimits(int minLength, int maxLength, int minWords, int maxWords) {
    Spin("seWordMaxLength")->SetValue(36);
    Spin("seMaxWords")->SetValue(36);
    Spin("seWordMinLength")->SetValue(minLength);
    Spin("seMinWords")->SetValue(minWords);
    Spin("seWordMaxLength")->SetValue(maxLength);
    Spin("seMaxWords")->SetValue(maxWords);
  }
  void TypeSource(const QString& text) {
    auto* edit = C<QLineEdit>("edSanat");
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  void PressAloita() { QTest::mouseClick(C<QPushButton>("btOK"), Qt::LeftButton); }
  // The same request run over a window without widgets.
  static std::vector<std::string> HeadlessRows(const std::string& source, int minLength, int maxLength,
                                               int minWords, int maxWords) {
    Engine engine;
    HeadlessWindow window;
    window.SetLogging(false);
    LoadDictionary(engine, ProgramFolder().toStdString(), "suomi.dic", window);
    GenerationRun run(engine, window);
    Request request;
    request.SourceText = source;
    request.MinWordLength = minLength;
    request.MaxWordLength = maxLength;
    request.MinWords = minWords;
    request.MaxWords = maxWords;
    window.SetSourceText(source);
    run.Start(request);
    return window.Rows();
  }

private slots:
  // The order matters: style and font are set before any window is built, and the settings folder
  // is there before the program starts. layoutAsLaidOut depends on this being a first start, with
  // a start count of 1 and a total of 0. The word count makes a missing dictionary fail here
  // instead of as puzzling results in later tests.
  void initTestCase() {
    SetUpApplication(*qApp);  // the windows' style and font, as the program has them
    folder_ = std::make_unique<test::SettingsFolder>();
    form_ = test::StartProgram();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QVERIFY(form_->WordEngine().WordCount() > 100000);
  }
  // Runs before each test function and each data row, so a count of messages covers the current
  // row only. The window itself is not reset here.
  void init() { test::Messages().clear(); }
  void cleanupTestCase() { form_.reset(); }

  void layoutAsLaidOut() {
    QCOMPARE(form_->windowTitle(), u"Kirjainlaari"_s);
    QCOMPARE(C<QWidget>("ClientArea")->size(), QSize(475, 420));
    QVERIFY(form_->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(C<QWidget>("ClientArea")->minimumSize(), QSize(475, 420));  // can grow, not shrink
    QCOMPARE(C<QWidget>("edSanat")->geometry(), QRect(16, 42, 193, 21));
    QCOMPARE(C<QWidget>("sgAnagrammit")->geometry(), QRect(240, 56, 225, 337));
    QCOMPARE(C<QWidget>("StatusBar")->geometry(), QRect(0, 401, 475, 19));
    QCOMPARE(C<QWidget>("StatusPanel0")->width(), 130);
    QCOMPARE(C<QLabel>("StatusPanel1")->text(), kIdleStatusText);
    QVERIFY(!C<QToolButton>("btCancel")->isEnabled());
    QCOMPARE(C<QWidget>("btCancel")->geometry(), QRect(385, 2, 23, 22));
    QCOMPARE(C<QAction>("Tulosta1")->text(), u"Tul&osta"_s);
    QCOMPARE(C<QAction>("TietojaKirjainlaarista1")->text(), u"Tietoja ohjelmasta"_s);
    QCOMPARE(C<QLabel>("lbKpl")->geometry().right() + 1, 465);
    QCOMPARE(C<QLabel>("lbVersio")->text(), u"1.11"_s);
    QCOMPARE(C<QLabel>("lbKaynnistykset")->text(), u"1"_s);
    QCOMPARE(C<QLabel>("lbLuodut")->text(), u"0"_s);
    QCOMPARE(C<QLabel>("lbNopeus")->text(), u"0"_s);
    QVERIFY(C<QLabel>("StatusPanel0")->text().endsWith(u" sanaa muistissa"_s));
    // "MS Sans Serif" 8 at the screen's DPI: 3 pixels more than the font's height.
    auto* grid = C<ResultListView>("sgAnagrammit");
    QCOMPARE(grid->Model()->RowHeight(), RowHeightFor(8, grid->logicalDpiY()));
    QCOMPARE(grid->font().family(), u"MS Sans Serif"_s);
    QCOMPARE(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!grid->model()->flags(grid->model()->index(0, 0)).testFlag(Qt::ItemIsEditable));
  }

  // A larger window gives its room to the list: the toolbar's band and the
  // status bar span it, the count keeps its right edge 10 pixels in from the
  // window's, every other control keeps its place; back to the laid-out size
  // it is as laid out.
  void growsWithTheWindow() {
    QMap<QString, QRect> kept;
    for (const char* name :
         {"GroupBox1", "GroupBox2", "edSanat", "btOK", "ProgressBar", "btCancel", "SpeedButton5"})
      kept[QString::fromLatin1(name)] = C<QWidget>(name)->geometry();
    const QSize laidOut = form_->size();
    form_->resize(laidOut + QSize(325, 280));
    QTRY_COMPARE(C<QWidget>("ClientArea")->size(), QSize(800, 700));
    QCOMPARE(C<QWidget>("sgAnagrammit")->geometry(), QRect(240, 56, 550, 617));
    QCOMPARE(C<QWidget>("StatusBar")->geometry(), QRect(0, 681, 800, 19));
    QCOMPARE(C<QWidget>("CoolBar1")->width(), 800);
    QCOMPARE(C<QLabel>("lbKpl")->geometry().right() + 1, 790);
    for (auto it = kept.begin(); it != kept.end(); ++it)
      QCOMPARE(C<QWidget>(qPrintable(it.key()))->geometry(), it.value());
    form_->resize(laidOut);
    QTRY_COMPARE(C<QWidget>("ClientArea")->size(), QSize(475, 420));
    QCOMPARE(C<QWidget>("sgAnagrammit")->geometry(), QRect(240, 56, 225, 337));
    QCOMPARE(C<QWidget>("StatusBar")->geometry(), QRect(0, 401, 475, 19));
  }

  // Every caption fits its place with room to spare: its text ends at least
  // a few pixels before the control to its right or the frame's edge.
  void captionsFit_data() {
    QTest::addColumn<QString>("window");  // "main" or "asetukset"
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("room");  // where the next control or the frame begins
    QTest::newRow("Sanan minimipituus") << u"main"_s << u"Label5"_s << 114;
    QTest::newRow("Sanan maksimipituus") << u"main"_s << u"Label6"_s << 225 - 4;
    QTest::newRow("Sanoja vähintään") << u"main"_s << u"Label10"_s << 114;
    QTest::newRow("Sanoja korkeintaan") << u"main"_s << u"Label4"_s << 225 - 4;
    QTest::newRow("Sanat, joista anagrammeja luodaan") << u"main"_s << u"Label1"_s << 225 - 4;
    QTest::newRow("Nopeus (anagrammia/sek):") << u"main"_s << u"Label8"_s << 209 - 40;
    QTest::newRow("Fontti ruudulla") << u"asetukset"_s << u"Label2"_s << 240;
    QTest::newRow("Fontti tulostaessa") << u"asetukset"_s << u"Label4"_s << 240;
  }
  void captionsFit() {
    QFETCH(QString, window);
    QFETCH(QString, caption);
    QFETCH(int, room);
    // The window has to be part of the row because the name Label4 is used in both windows, for
    // different captions. The settings form can be measured without being opened.
    QWidget* owner = window == u"main"_s ? static_cast<QWidget*>(form_.get()) : form_->FormAsetukset();
    auto* label = test::Child<QLabel>(owner, caption.toLatin1().constData());
    // Measures the text itself, not the label's width, since a label can be wider than its text or
    // cut it off. The end is in the coordinates of the label's parent, and so is the room. With a
    // room of 114 the text may end at 110 at the latest.
    const int end = label->x() + label->fontMetrics().horizontalAdvance(label->text());
    QVERIFY2(end + 4 <= room,
             qPrintable(u"%1 ends at %2, room to %3"_s.arg(label->text()).arg(end).arg(room)));
  }

  // Seven Tabs from the source box give eight names, the last being the source box again, which
  // proves that the cycle closes and has no further stops. The window must be active first, as
  // otherwise the application has no focus widget to ask for its name.
  void focusOrder() {
    const QStringList expected{u"edSanat"_s,      u"seWordMinLength"_s, u"seWordMaxLength"_s,
                               u"seMinWords"_s,   u"seMaxWords"_s,      u"btOK"_s,
                               u"sgAnagrammit"_s, u"edSanat"_s};
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    C<QWidget>("edSanat")->setFocus();
    QStringList order{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 7; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, expected);
  }

  // The shortcuts beside the access keys, in the menus that show them.
  void menuShortcuts_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keys");
    QTest::newRow("save") << u"Tiedosto1"_s << u"Tallenna1"_s << u"&Tallenna"_s << u"Ctrl+S"_s;
    QTest::newRow("print") << u"Tiedosto1"_s << u"Tulosta1"_s << u"Tul&osta"_s << u"Ctrl+P"_s;
    QTest::newRow("cancel") << u"Tiedosto1"_s << u"Keskeyta1"_s << u"&Keskeytä"_s << u"Esc"_s;
    QTest::newRow("quit") << u"Tiedosto1"_s << u"Lopeta1"_s << u"&Lopeta"_s << u"Ctrl+Q"_s;
    QTest::newRow("copy") << u"Muokkaa1"_s << u"Kopioi1"_s << u"&Kopioi"_s << u"Ctrl+C"_s;
    QTest::newRow("help") << u"Ohje1"_s << u"Ohjeet1"_s << u"&Ohjeet"_s << u"F1"_s;
  }
  void menuShortcuts() {
    QFETCH(QString, menu);
    QFETCH(QString, item);
    QFETCH(QString, text);
    QFETCH(QString, keys);
    auto* action = C<QAction>(item.toLatin1().constData());
    QVERIFY(C<QMenu>(menu.toLatin1().constData())->actions().contains(action));
    QCOMPARE(action->text(), text);
    QCOMPARE(action->shortcut().toString(QKeySequence::PortableText), keys);
    QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
  }

  // A run controlled from the keyboard alone: Space on the start button starts
  // it and the focus moves to the cancel button; Esc, the menu's "Keskeytä",
  // Space there, or Tab from the limits to it and Space cancel it, and the
  // focus goes back to the start button.
  void keyboardCancel_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Esc") << u"esc"_s;
    QTest::newRow("Keskeytä") << u"menu"_s;
    QTest::newRow("Space on the cancel button") << u"space"_s;
    QTest::newRow("Tab from the limits, Space") << u"tab"_s;
  }
  void keyboardCancel() {
    QFETCH(QString, way);
    SetLimits(2, 12, 1, 5);
    TypeSource(u"kirjainlaarin anagrammit"_s);
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    auto* start = C<QPushButton>("btOK");
    auto* cancel = C<QToolButton>("btCancel");
    QVERIFY(!C<QAction>("Keskeyta1")->isEnabled());
    start->setFocus();
    QString focusInRun;
    QString tabbedTo;
    bool menuItemEnabled = false;
    test::WhileRunning([&] {
      if (!form_->IsRunning() || form_->CurrentExportSource().ResultCount < 2) return false;
      focusInRun = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
      menuItemEnabled = C<QAction>("Keskeyta1")->isEnabled();
      if (way == u"esc"_s) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      } else if (way == u"menu"_s) {
        C<QAction>("Keskeyta1")->trigger();
      } else if (way == u"space"_s) {
        QTest::keyClick(cancel, Qt::Key_Space);
      } else {
        Spin("seMaxWords")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(Spin("seMaxWords"), Qt::Key_Tab);
        tabbedTo = QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
      }
      return true;
    });
    QTest::keyClick(start, Qt::Key_Space);  // returns when the run has ended
    QCOMPARE(focusInRun, u"btCancel"_s);
    QVERIFY(menuItemEnabled);
    if (way == u"tab"_s) QCOMPARE(tabbedTo, u"btCancel"_s);
    QVERIFY2(Rows().size() < kResultLimit, "the run was cancelled");
    QVERIFY(Rows().size() >= 2);
    QVERIFY(!C<QAction>("Keskeyta1")->isEnabled());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(start));
    SetLimits(2, 12, 1, 2);
  }

  // Ctrl+C copies the list where the focus is on it, and the box's own text
  // in the source box.
  void copyShortcut() {
    SetLimits(2, 12, 1, 2);
    TypeSource(u"kissa"_s);
    form_->btOKClick();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    auto* list = C<ResultListView>("sgAnagrammit");
    list->setFocus();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text().remove(u'\r'),
             FromAnsi(ExportText(form_->CurrentExportSource())).remove(u'\r'));
    auto* edit = C<QLineEdit>("edSanat");
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"kissa"_s);
  }

  // The total of created anagrams accumulates over the tests, so it is read before the run and
  // only its growth is compared with the number of rows.
  void runFillsTheList() {
    SetLimits(2, 12, 1, 2);
    TypeSource(u"kissa"_s);
    const int totalBefore = form_->CurrentSettings().Luodut;
    PressAloita();
    const auto expected = HeadlessRows("kissa", 2, 12, 1, 2);
    QVERIFY(!expected.empty());
    QStringList expectedRows;
    for (const std::string& row : expected) expectedRows << QString::fromLatin1(row.c_str());
    QCOMPARE(Rows(), expectedRows);
    auto* grid = C<ResultListView>("sgAnagrammit");
    QCOMPARE(grid->model()->rowCount(), expectedRows.size());
    QCOMPARE(grid->model()->index(0, 0).data().toString(), expectedRows.first());
    QCOMPARE(C<QLabel>("lbKpl")->text(), u"(%1 kpl)"_s.arg(expectedRows.size()));
    QCOMPARE(form_->CurrentSettings().Luodut, totalBefore + expectedRows.size());
    QCOMPARE(C<QLabel>("lbLuodut")->text(), QString::number(totalBefore + expectedRows.size()));
    QCOMPARE(C<QLabel>("StatusPanel1")->text(), kIdleStatusText);
    QVERIFY(C<QPushButton>("btOK")->isEnabled());
    QVERIFY(C<QToolButton>("SpeedButton1")->isEnabled());
    QVERIFY(C<QAction>("Asetukset1")->isEnabled());
    QVERIFY(test::Messages().empty());
    QCOMPARE(form_->CurrentExportSource().SourceText, std::string("kissa"));

    // "Aloita" is not the window's default button: Enter in the source box starts nothing.
    TypeSource(u"sika"_s);
    // The box now holds "sika" while the export data still names "kissa", the source of the last
    // run. Had Enter started a run, the source there would have changed.
    QTest::keyClick(C<QLineEdit>("edSanat"), Qt::Key_Return);
    QCOMPARE(form_->CurrentExportSource().SourceText, std::string("kissa"));
  }

  // In the second row two words of at least three letters need 2 * 3 = 6 letters, and "kissa" has
  // 5. The columns give the word count before the length, the reverse of their order in SetLimits.
  void refusals_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("minWords");
    QTest::addColumn<int>("minLength");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty source") << QString() << 1 << 2 << u"Anna sanat, joista anagrammi luodaan!"_s;
    QTest::newRow("shorter than the shortest anagram")
        << u"kissa"_s << 2 << 3 << u"Antamasi teksti on lyhyempi kuin lyhin sallittu anagrammi!"_s;
  }
  // A successful run on "sika" comes first, so that there are rows, a count and an export source
  // which the refused request could damage. The refusal must leave the three as they were.
  void refusals() {
    QFETCH(QString, source);
    QFETCH(int, minWords);
    QFETCH(int, minLength);
    QFETCH(QString, message);
    SetLimits(2, 12, 1, 2);
    TypeSource(u"sika"_s);
    PressAloita();
    const QStringList rowsBefore = Rows();
    const QString countBefore = C<QLabel>("lbKpl")->text();
    SetLimits(minLength, 12, minWords, 3);
    TypeSource(source);
    test::Messages().clear();
    PressAloita();
    QCOMPARE(test::Messages().size(), std::size_t{1});
    QCOMPARE(test::Messages()[0].kind, MessageRecord::Kind::Error);
    QCOMPARE(test::Messages()[0].title, u"Error"_s);
    QCOMPARE(test::Messages()[0].text, message);
    QCOMPARE(Rows(), rowsBefore);
    QCOMPARE(C<QLabel>("lbKpl")->text(), countBefore);
    QCOMPARE(form_->CurrentExportSource().SourceText, std::string("sika"));
  }

  // Runs that end without an anagram: the message over a bar back at 0, and
  // an idle bar afterwards (not Qt's busy indicator of a range 0 to 0).
  void nothingFound_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("minLength");
    QTest::addColumn<int>("maxWords");
    QTest::newRow("two letters, words of three") << u"a b"_s << 3 << 2;
    QTest::newRow("three spaces") << u"   "_s << 1 << 2;
    QTest::newRow("candidates, but a digit left over") << u"kirjainlaarin anagrammit7"_s << 2 << 4;
    QTest::newRow("longer than the letter pool") << u"kirjainlaari"_s.repeated(11) << 2 << 2;
  }
  void nothingFound() {
    QFETCH(QString, source);
    QFETCH(int, minLength);
    QFETCH(int, maxWords);
    SetLimits(minLength, 12, 1, maxWords);
    TypeSource(u"kissa"_s);
    PressAloita();  // leaves the bar with a range of its own
    auto* bar = C<QProgressBar>("ProgressBar");
    static QProgressBar* s_bar = nullptr;
    static int s_barAtMessage = -1;
    s_bar = bar;
    s_barAtMessage = -1;
    SetMessageHook([](const MessageRecord& record) {
      s_barAtMessage = s_bar->value();
      test::RecordMessage(record);
    });
    TypeSource(source);
    test::Messages().clear();
    PressAloita();
    SetMessageHook(&test::RecordMessage);
    QCOMPARE(test::Messages().size(), std::size_t{1});
    QCOMPARE(test::Messages()[0].kind, MessageRecord::Kind::Plain);
    // A long source is quoted by its start.
    const QString quoted = source.size() > 60 ? source.left(60) + u'\u2026' : source;
    QCOMPARE(test::Messages()[0].text, u"0 anagrammia sanoille '%1'."_s.arg(quoted));
    QCOMPARE(s_barAtMessage, 0);
    QCOMPARE(Rows(), QStringList{QString()});
    QCOMPARE(C<QLabel>("lbKpl")->text(), u"(0 kpl)"_s);
    QCOMPARE(bar->value(), 0);
    QVERIFY2(bar->maximum() > bar->minimum(), "a range of 0 to 0 is drawn as busy");
  }

  // A source longer than the search can take runs silently for long; the
  // cancel button stays live all the same.
  void cancelStaysLiveForAHugeSource() {
    SetLimits(1, 36, 1, 36);
    TypeSource(u"kirjainlaari"_s.repeated(11));
    int pumps = 0;
    // The callback answers false to be called again and true when it is finished. Two calls during
    // the run are let pass and the third clicks Cancel, so the click falls inside the search and
    // not at its very start.
    test::WhileRunning([&] {
      if (!form_->IsRunning()) return false;
      if (++pumps < 3) return false;
      QTest::mouseClick(C<QToolButton>("btCancel"), Qt::LeftButton);
      return true;
    });
    QElapsedTimer timer;
    timer.start();
    PressAloita();
    qInfo("132 letters, up to 36 words: cancelled after %d pumps, the run ended after %lld ms", pumps,
          static_cast<long long>(timer.elapsed()));
    // Fewer than 3 would mean that the run ended, or stopped handling events, before Cancel was
    // clicked.
    QCOMPARE(pumps, 3);
    QVERIFY(!form_->IsRunning());
    QVERIFY(C<QPushButton>("btOK")->isEnabled());
    test::Messages().clear();
  }

  void cancelLongRun() {
    SetLimits(2, 12, 1, 5);
    TypeSource(u"kirjainlaarin anagrammit"_s);
    const int totalBefore = form_->CurrentSettings().Luodut;
    bool sawRunning = false;
    bool cancelWasEnabled = false, startWasEnabled = true, settingsWasEnabled = true;
    test::WhileRunning([&] {
      if (!form_->IsRunning()) return false;
      sawRunning = true;
      // Cancel as soon as the list shows rows, as a user would.
      if (C<ResultListView>("sgAnagrammit")->model()->rowCount() < 2) return false;
      cancelWasEnabled = C<QToolButton>("btCancel")->isEnabled();
      startWasEnabled = C<QPushButton>("btOK")->isEnabled();
      settingsWasEnabled = C<QToolButton>("SpeedButton4")->isEnabled();
      QTest::mouseClick(C<QToolButton>("btCancel"), Qt::LeftButton);
      return true;
    });
    PressAloita();
    QVERIFY(sawRunning);
    QVERIFY(cancelWasEnabled);
    QVERIFY(!startWasEnabled);
    QVERIFY(!settingsWasEnabled);
    const QStringList rows = Rows();
    QVERIFY(rows.size() >= 2);
    QVERIFY2(rows.size() < kResultLimit, "the run was cancelled before its end");
    QVERIFY(!rows.last().isEmpty());
    QCOMPARE(C<ResultListView>("sgAnagrammit")->model()->rowCount(), rows.size());
    QCOMPARE(C<QLabel>("lbKpl")->text(), u"(%1 kpl)"_s.arg(rows.size()));
    QCOMPARE(form_->CurrentSettings().Luodut, totalBefore + rows.size());
    QCOMPARE(C<QProgressBar>("ProgressBar")->value(), 0);
    QVERIFY(!C<QToolButton>("btCancel")->isEnabled());
    QVERIFY(C<QPushButton>("btOK")->isEnabled());
    QVERIFY(C<QToolButton>("SpeedButton4")->isEnabled());
    QCOMPARE(C<QLabel>("StatusPanel1")->text(), u"Keskeytetty"_s);
  }

  // A long run tells how it goes: while the first words take seconds, the
  // count follows the rows found and the speed follows the count, and the
  // progress bar moves or turns busy; cancelled, mid-way or before the first
  // row, the status bar says so, the rows stay and no "0 anagrammia" box
  // comes.
  void longRunFeedback_data() {
    QTest::addColumn<int>("cancelAfterMs");  // 0: at the run's first pump
    QTest::newRow("mid-way") << 900;
    QTest::newRow("before the first row") << 0;
  }
  void longRunFeedback() {
    QFETCH(int, cancelAfterMs);
    SetLimits(2, 12, 1, 4);
    TypeSource(u"suomen tasavallan presidentti"_s);
    form_->MutableSettings().Jarjestys = 1;  // best first goes on past the list's limit: a long run
    QElapsedTimer timer;
    qint64 labelled = -1, rowsShown = -1;
    QString speed;
    bool moving = false;
    test::WhileRunning([&] {
      if (!form_->IsRunning()) return false;
      if (!timer.isValid()) timer.start();
      if (timer.elapsed() < cancelAfterMs) return false;
      auto* bar = C<QProgressBar>("ProgressBar");
      moving = bar->value() > 0 || bar->maximum() == 0;
      labelled = C<QLabel>("lbKpl")->text().mid(1).section(u' ', 0, 0).toLongLong();
      rowsShown = C<ResultListView>("sgAnagrammit")->model()->rowCount();
      speed = C<QLabel>("lbNopeus")->text();
      QTest::mouseClick(C<QToolButton>("btCancel"), Qt::LeftButton);
      return true;
    });
    PressAloita();
    form_->MutableSettings().Jarjestys = 0;
    qInfo("at %d ms: the label %lld, rows %lld, speed %s", cancelAfterMs, labelled, rowsShown,
          qPrintable(speed));
    if (cancelAfterMs > 0) {
      QVERIFY(rowsShown > 1);
      QVERIFY2(labelled >= rowsShown, "the count follows the rows");
      QVERIFY2(speed != u"0"_s, "the speed follows the count");
      QVERIFY2(moving, "the progress bar moves or is busy");
      QVERIFY(Rows().size() > 1);
    }
    QCOMPARE(C<QLabel>("StatusPanel1")->text(), u"Keskeytetty"_s);
    QCOMPARE(test::Messages().size(), std::size_t{0});
    QCOMPARE(C<QProgressBar>("ProgressBar")->value(), 0);
    QVERIFY2(C<QProgressBar>("ProgressBar")->maximum() > 0, "not busy once ended");
    PressAloita();  // a run to its end says so again
    test::Messages().clear();
  }

  // "Laske kaikki" on a request of billions: the figure and the bar move
  // while it counts, and a cancel keeps what was counted as "at least".
  void countAllShowsItsWayAndKeepsAtLeast() {
    SetLimits(2, 12, 1, 5);
    TypeSource(u"suomen tasavallan presidentti"_s);
    C<QAction>("LaskeKaikki1")->setChecked(true);
    QStringList labels;
    int barAtCancel = -1;
    test::WhileRunning([&] {
      if (!form_->IsRunning()) return false;
      if (C<QLabel>("StatusPanel1")->text() != u"Lasketaan kaikkia anagrammeja..."_s) return false;
      const QString label = C<QLabel>("lbKpl")->text();
      if (labels.isEmpty() || labels.last() != label) labels << label;
      if (labels.size() < 3) return false;  // the figure has moved twice
      barAtCancel = C<QProgressBar>("ProgressBar")->value();
      QTest::mouseClick(C<QToolButton>("btCancel"), Qt::LeftButton);
      return true;
    });
    PressAloita();
    C<QAction>("LaskeKaikki1")->setChecked(false);
    qInfo() << labels << "bar" << barAtCancel;
    QCOMPARE(labels.size(), 3);
    QVERIFY(labels.last().startsWith(u"(32 766 / v\u00E4hint\u00E4\u00E4n "_s));
    QVERIFY(barAtCancel > 0);
    const QString kept = C<QLabel>("lbKpl")->text();
    QVERIFY2(kept.startsWith(u"(32 766 / v\u00E4hint\u00E4\u00E4n "_s), qPrintable(kept));
    QVERIFY(kept.section(u' ', 4, 4) != u"0"_s);
    QVERIFY(C<QLabel>("lbKpl")->toolTip().contains(u"32 766"_s));
    QCOMPARE(C<QLabel>("StatusPanel1")->text(), u"Keskeytetty"_s);
    QCOMPARE(Rows().size(), kResultLimit);
    QCOMPARE(test::Messages().size(), std::size_t{0});
  }

  // The help pages name every menu command, with its shortcut, and the
  // commands of the list's own menu.
  void helpCoversEveryCommand() {
    QString help;
    const QDir pages(ProgramFolder() + u"ohjeet"_s);
    for (const QString& name : pages.entryList({u"*.html"_s})) {
      QFile page(pages.filePath(name));
      QVERIFY(page.open(QIODevice::ReadOnly));
      help += QString::fromUtf8(page.readAll());
    }
    QStringList missing;
    const auto look = [&](const QString& text) {
      if (!text.isEmpty() && !help.contains(text)) missing << text;
    };
    for (QAction* menu : form_->menuBar()->actions()) {
      for (QAction* item : menu->menu()->actions()) {
        if (item->isSeparator()) continue;
        look(item->text().remove(u'&'));
        look(item->shortcut().toString(QKeySequence::PortableText));
      }
    }
    for (const QString& item : {u"Pidä sana"_s, u"Jätä sana pois"_s, u"Tyhjennä"_s, u"Käytä myös nimiä"_s})
      look(item);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u", "_s)));
  }

  // The coupling as typed into the real spin edits: each key is one change of
  // the text.
  void couplingTyped_data() {
    QTest::addColumn<int>("row");
    for (std::size_t i = 0; i < test::CouplingCases().size(); ++i)
      QTest::newRow(test::CouplingCases()[i].name) << static_cast<int>(i);
  }
  void couplingTyped() {
    QFETCH(int, row);
    const test::CouplingCase& c = test::CouplingCases()[static_cast<std::size_t>(row)];
    const QStringList values = QString::fromLatin1(c.start).split(u',');
    SetLimits(values[0].toInt(), values[1].toInt(), values[2].toInt(), values[3].toInt());
    static constexpr const char* kNames[] = {"seWordMinLength", "seWordMaxLength", "seMinWords",
                                             "seMaxWords"};
    TRxSpinEdit* box = Spin(kNames[static_cast<int>(c.edit)]);
    box->setFocus();
    QString shown;
    bool first = true;
    for (const std::string& next : c.texts) {
      const QString text = QString::fromStdString(next);
      if (text.isEmpty()) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
      } else if (!first && text.startsWith(shown)) {
        QTest::keyClicks(box, text.mid(shown.size()));
      } else {
        box->selectAll();
        QTest::keyClicks(box, text);
      }
      shown = text;
      first = false;
    }
    QCOMPARE(LimitTexts(), QString::fromLatin1(c.typed));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(LimitTexts(), QString::fromLatin1(c.end));
  }

  // The ways a typed limit is given: Enter, the focus leaving, an arrow step
  // and a run's start. Shortest 6, longest 10; "3" typed into the longest
  // leaves the shortest alone until then.
  void couplingOnGivenValue_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("end");
    QTest::newRow("Enter") << u"enter"_s << u"3,3,1,2"_s;
    QTest::newRow("focus to the next box") << u"tab"_s << u"3,3,1,2"_s;
    QTest::newRow("arrow up") << u"up"_s << u"4,4,1,2"_s;
    QTest::newRow("run started") << u"run"_s << u"3,3,1,2"_s;
  }
  void couplingOnGivenValue() {
    QFETCH(QString, way);
    QFETCH(QString, end);
    SetLimits(6, 10, 1, 2);
    TRxSpinEdit* box = Spin("seWordMaxLength");
    form_->activateWindow();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, u"3"_s);
    QCOMPARE(LimitTexts(), u"6,3,1,2"_s);
    if (way == u"enter"_s) {
      QTest::keyClick(box, Qt::Key_Return);
    } else if (way == u"tab"_s) {
      Spin("seMinWords")->setFocus(Qt::TabFocusReason);
      QVERIFY(!box->hasFocus());
    } else if (way == u"up"_s) {
      QTest::keyClick(box, Qt::Key_Up);
    } else {
      TypeSource(u"kissa"_s);
      form_->btOKClick();
    }
    QCOMPARE(LimitTexts(), end);
  }

  // Characters outside code page 1252, typed or pasted into the source box or
  // into the dictionary name of the settings dialog: refused where they are
  // typed, with the character named, instead of becoming "?".
  void outsideCp1252Refused_data() {
    // Typing drops only the refused character, so "kissa" stays, while a paste with one such
    // character is refused whole and leaves the box empty. The message names the first offender:
    // "слова.dic" has five, and only с is named. The euro sign is accepted, being in code page
    // 1252 though not in Latin-1.
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");     // the box's text afterwards
    QTest::addColumn<QString>("refused");  // the character named, "" for none
    QTest::newRow("source: omega typed")
        << u"edSanat"_s << false << u"kissaΩ"_s << u"kissa"_s << u"U+03A9 (Ω)"_s;
    QTest::newRow("source: omega pasted") << u"edSanat"_s << true << u"kissaΩ"_s << u""_s << u"U+03A9 (Ω)"_s;
    QTest::newRow("source: emoji pasted") << u"edSanat"_s << true << u"sika😀"_s << u""_s << u"U+1F600 (😀)"_s;
    QTest::newRow("source: Finnish and the euro sign typed")
        << u"edSanat"_s << false << u"Ääni Öljy €"_s << u"Ääni Öljy €"_s << u""_s;
    QTest::newRow("dictionary: omega typed")
        << u"edSanasto"_s << false << u"sanasto-Ω.dic"_s << u"sanasto-.dic"_s << u"U+03A9 (Ω)"_s;
    QTest::newRow("dictionary: Cyrillic pasted")
        << u"edSanasto"_s << true << u"слова.dic"_s << u""_s << u"U+0441 (с)"_s;
  }
  void outsideCp1252Refused() {
    QFETCH(QString, box);
    QFETCH(bool, paste);
    QFETCH(QString, input);
    QFETCH(QString, text);
    QFETCH(QString, refused);
    QWidget* owner = box == u"edSanat"_s ? static_cast<QWidget*>(form_.get()) : form_->FormAsetukset();
    auto* edit = test::Child<QLineEdit>(owner, box.toLatin1().constData());
    edit->clear();
    if (paste) {
      QApplication::clipboard()->setText(input);
      QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    } else {
      // One key per character, as a keyboard layout that has it sends it.
      for (char32_t ch : input.toUcs4()) {
        // The input is split into code points, so a character outside the basic plane would arrive
        // as one key and not as two halves. The edit takes the character from the event's text,
        // which is why the key code can stay unknown.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUcs4(&ch, 1));
        QApplication::sendEvent(edit, &press);
      }
    }
    QCOMPARE(edit->text(), text);
    if (refused.isEmpty()) {
      QVERIFY(test::Messages().empty());
      return;
    }
    QCOMPARE(test::Messages().size(), std::size_t{1});
    QCOMPARE(test::Messages()[0].kind, MessageRecord::Kind::Error);
    QCOMPARE(test::Messages()[0].text,
             u"Merkkiä %1 ei ole merkistössä Windows-1252, joten sitä ei voi käyttää."_s.arg(refused));
    edit->clear();
  }

  // The range is enforced at different moments. Typed digits may exceed it until the focus leaves
  // the box, as 99 does before it becomes 36, while the arrow keys and SetValue stay within it at
  // once.
  void spinEditRules() {
    SetLimits(2, 12, 1, 2);
    TRxSpinEdit* box = Spin("seWordMaxLength");
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, u"x.,"_s);  // neither letters nor decimals are taken
    QCOMPARE(box->Text(), u"12"_s);
    box->selectAll();
    QTest::keyClicks(box, u"99"_s);
    QCOMPARE(box->Text(), u"99"_s);
    C<QLineEdit>("edSanat")->setFocus();  // leaving the box brings it into range
    QCOMPARE(box->Text(), u"36"_s);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->Text(), u"36"_s);
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->Text(), u"35"_s);
    int changes = 0;
    connect(box, &TRxSpinEdit::Changed, this, [&] { ++changes; });
    box->SetValue(35);  // the same text: no change
    // The 0 is raised to the minimum of 1, so the text goes from 35 to 1 in a single change.
    // Together with the call before it, that makes one change in total.
    box->SetValue(0);
    QCOMPARE(box->Text(), u"1"_s);
    QCOMPARE(changes, 1);
    QCOMPARE(form_->GetSpinValue(SpinEdit::seWordMaxLength), 1.0);
  }

  void hintsSwitch() {
    // Sends the help event directly instead of waiting for the mouse to rest on the widget. An
    // earlier tip is hidden first so that it does not pass for this widget's, and an empty string
    // means that no tip appeared.
    auto tipOf = [](QWidget* widget) {
      QToolTip::hideText();
      QHelpEvent event(QEvent::ToolTip, QPoint(4, 4), widget->mapToGlobal(QPoint(4, 4)));
      QApplication::sendEvent(widget, &event);
      return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    auto* btOK = C<QWidget>("btOK");
    auto* save = C<QWidget>("SpeedButton1");
    form_->SetHintsShown(true);
    QCOMPARE(tipOf(btOK), u"Aloita anagrammien luominen"_s);
    QCOMPARE(tipOf(save), u"Tallenna anagrammit"_s);
    QCOMPARE(tipOf(C<QWidget>("seMinWords")),
             u"Näyttää vain anagrammit, jotka sisältävät vähintään näin monta sanaa."_s);

    // Off through the settings dialog: no hint anywhere in the window.
    QTimer::singleShot(0, this, [] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      dialog->findChild<QCheckBox*>(u"cbHints"_s)->setChecked(false);
      QTest::mouseClick(dialog->findChild<QPushButton*>(u"OK"_s), Qt::LeftButton);
    });
    // The dialog is modal and this call returns only once it is closed. That is why the timer is
    // armed first: it fires in the dialog's own event loop, ticks the box off and presses OK.
    C<QAction>("Asetukset1")->trigger();
    QVERIFY(!form_->CurrentSettings().Vihjeet);
    QVERIFY(!form_->HintsShown());
    QCOMPARE(tipOf(btOK), QString());
    QCOMPARE(tipOf(save), QString());
    QCOMPARE(tipOf(C<QWidget>("edSanat")), QString());

    // On again: all hints are back at once.
    QTimer::singleShot(0, this, [] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      auto* box = dialog->findChild<QCheckBox*>(u"cbHints"_s);
      // The dialog shows its hints whatever the switch of the main window says.
      QToolTip::hideText();
      QHelpEvent event(QEvent::ToolTip, QPoint(4, 4), box->mapToGlobal(QPoint(4, 4)));
      QApplication::sendEvent(box, &event);
      QVERIFY(QToolTip::isVisible());
      QCOMPARE(QToolTip::text(), u"Näyttää ohjeita, kun hiiri viedään nappien ym. päälle."_s);
      box->setChecked(true);
      QTest::keyClick(dialog, Qt::Key_Return);  // Enter is the dialog's OK
    });
    // Opens the same dialog from the tool button this time, so both ways into the settings are
    // used.
    QTest::mouseClick(C<QToolButton>("SpeedButton4"), Qt::LeftButton);
    QVERIFY(form_->CurrentSettings().Vihjeet);
    QCOMPARE(tipOf(btOK), u"Aloita anagrammien luominen"_s);
  }

  // Sizes of 0 or below stay in the settings as given, but the list is drawn
  // at the default size rather than in glyphs of a pixel.
  void sizeAtOrBelowZeroDrawnAtDefault_data() {
    // Size 1 marks the border: it is the smallest size drawn as given, while 0 and -5 both give 8.
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("drawn");
    QTest::newRow("0") << 0 << 8;
    QTest::newRow("-5") << -5 << 8;
    QTest::newRow("1 is drawn as it is") << 1 << 1;
  }
  void sizeAtOrBelowZeroDrawnAtDefault() {
    QFETCH(int, size);
    QFETCH(int, drawn);
    QTimer::singleShot(0, this, [size] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      dialog->findChild<TRxSpinEdit*>(u"seScreen"_s)->SetValue(size);
      QTest::mouseClick(dialog->findChild<QPushButton*>(u"OK"_s), Qt::LeftButton);
    });
    C<QAction>("Asetukset1")->trigger();
    // The stored size stays as entered, -5 for example, while the font and the row height below
    // follow the size that is drawn.
    QCOMPARE(form_->CurrentSettings().FontSize, size);
    auto* grid = C<ResultListView>("sgAnagrammit");
    QCOMPARE(grid->font().pointSize(), drawn);
    QCOMPARE(grid->Model()->RowHeight(), RowHeightFor(drawn, grid->logicalDpiY()));
  }

  // The second half needs the first: size 12 must already be applied, so that a cancelled 20 can
  // be told from a setting that was never changed.
  void settingsDialogAppliesFont() {
    const QString family = ScreenFontFamilies().first();
    QTimer::singleShot(0, this, [family] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      dialog->findChild<TFontComboBox*>(u"fcScreen"_s)->SetFontName(family);
      dialog->findChild<TRxSpinEdit*>(u"seScreen"_s)->SetValue(12);
      QTest::mouseClick(dialog->findChild<QPushButton*>(u"OK"_s), Qt::LeftButton);
    });
    C<QAction>("Asetukset1")->trigger();
    auto* grid = C<ResultListView>("sgAnagrammit");
    QCOMPARE(grid->font().family(), family);
    QCOMPARE(grid->font().pointSize(), 12);
    QCOMPARE(grid->Model()->RowHeight(), RowHeightFor(12, grid->logicalDpiY()));
    QCOMPARE(form_->CurrentSettings().Font, family.toStdString());
    QVERIFY(test::Messages().empty());

    // Cancel leaves the window and the settings as they were.
    const Settings before = form_->CurrentSettings();
    QTimer::singleShot(0, this, [] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      dialog->findChild<TRxSpinEdit*>(u"seScreen"_s)->SetValue(20);
      dialog->findChild<QLineEdit*>(u"edSanasto"_s)->setText(u"muu.dic"_s);
      QTest::mouseClick(dialog->findChild<QPushButton*>(u"Cancel"_s), Qt::LeftButton);
    });
    C<QAction>("Asetukset1")->trigger();
    // Compares the settings as a whole, so the cancelled dictionary name counts as well as the
    // cancelled size.
    QVERIFY(form_->CurrentSettings() == before);
    QCOMPARE(grid->font().pointSize(), 12);
  }
};

// Creates the QApplication that the widgets need before the test object is built; initTestCase
// then styles it through qApp.
QTEST_MAIN(TestMainForm)
#include "test_mainform.moc"
