// The result list after a run, driven as a user drives it: finding a text
// (only the rows that hold it, or the next such row), copying and saving the
// selected rows through the real clipboard and a real file, a row's word
// pinned or excluded from the context menu and the header line that names
// them, the scores of a best-first list, and the count of all.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "common/ansi.h"
#include "common/spinedit.h"
#include "etsi/etsi.h"
#include "main/export.h"
#include "main/result_list.h"
#include "main/row_find.h"
#include "run/rank.h"
#include "sanat/sanat.h"
#include "window_fixture.h"

using namespace kl;
using namespace Qt::StringLiterals;

namespace {

// The rows as the view shows them, top to bottom.
QStringList ViewRows(const ResultListView* view) {
  QStringList rows;
  for (int row = 0; row < view->model()->rowCount(); ++row)
    rows << view->model()->index(row, 0).data().toString();
  return rows;
}

QStringList FromAnsiRows(const std::vector<std::string>& rows) {
  QStringList list;
  for (const std::string& row : rows) list << FromAnsi(row);
  return list;
}

}  // namespace

class TestResultList : public QObject {
  Q_OBJECT

  std::unique_ptr<test::SettingsFolder> folder_;
  std::unique_ptr<TMainForm> form_;
  QStringList all_;  // the run's rows

  template <typename T>
  T* C(const char* name) {
    return test::Child<T>(form_.get(), name);
  }
  ResultListView* List() { return C<ResultListView>("sgAnagrammit"); }
  TFormEtsi* OpenFind() {
    C<QAction>("Etsi1")->trigger();
    return form_->FormEtsi();
  }
  template <typename T>
  T* InFind(const char* name) {
    return test::Child<T>(form_->FormEtsi(), name);
  }
  void Select(const QList<int>& viewRows) {
    List()->clearSelection();
    for (int row : viewRows)
      List()->selectionModel()->select(List()->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  QStringList Matching(const QString& text) const {
    QStringList rows;
    for (const QString& row : all_)
      if (row.contains(text, Qt::CaseInsensitive)) rows << row;
    return rows;
  }
  // The point over word `word` of view row `row`.
  QPoint OverWord(int row, int word) {
    const QModelIndex index = List()->model()->index(row, 0);
    const QString text = index.data().toString();
    const QStringList words = text.split(u' ');
    const QString before = words.mid(0, word).join(u' ') + (word > 0 ? u" "_s : QString());
    const QFontMetrics metrics(List()->font());
    const int x = metrics.horizontalAdvance(before) + metrics.horizontalAdvance(words[word]) / 2;
    return QPoint(List()->visualRect(index).left() + 2 + x, List()->visualRect(index).center().y());
  }
  // The item chosen with the mouse in the menu as a right click opens it: the
  // run it asks for starts once the menu has closed (its steering line, the
  // run's own, is the old one when the click returns), and has ended on return.
  void TriggerInMenu(QPoint pos, const char* item) {
    QMenu* menu = form_->ResultMenuAt(pos);
    QAction* action = test::Child<QAction>(menu, item);
    QVERIFY(action && action->isEnabled());
    menu->popup(List()->viewport()->mapToGlobal(pos));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    const std::string before = form_->CurrentExportSource().SteeringLine;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QVERIFY2(form_->CurrentExportSource().SteeringLine == before, "the run started inside the menu's click");
    QVERIFY(!menu->isVisible());
    QTRY_VERIFY(form_->CurrentExportSource().SteeringLine != before);
    QVERIFY(!form_->IsRunning());
  }
  void SetSteering(const std::vector<std::string>& pinned, const std::vector<std::string>& excluded) {
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<TFormSanat*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      dialog->SetWords(pinned, excluded);
      dialog->accept();
    });
    C<QAction>("Sanat1")->trigger();
  }
  void RunAgain() {
    form_->btOKClick();
    all_ = FromAnsiRows(form_->CurrentExportSource().Rows);
  }
  static QByteArray Expected(const QStringList& rows) {
    ExportSource source{"kirjainlaari", static_cast<std::int32_t>(rows.size()), {}, {}};
    for (const QString& row : rows) source.Rows.push_back(ToAnsi(row));
    return QByteArray::fromStdString(ExportText(source));
  }

private slots:
  void initTestCase() {
    SetUpApplication(*qApp);
    folder_ = std::make_unique<test::SettingsFolder>();
    form_ = test::StartProgram();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    C<QLineEdit>("edSanat")->setText(u"kirjainlaari"_s);
    C<TRxSpinEdit>("seMaxWords")->SetValue(2);
    form_->btOKClick();
    all_ = FromAnsiRows(form_->CurrentExportSource().Rows);
    QVERIFY(all_.size() > 20);
  }
  void init() { test::Messages().clear(); }
  void cleanup() {
    if (form_->FormEtsi()) form_->FormEtsi()->close();
    List()->clearSelection();
  }
  void cleanupTestCase() { form_.reset(); }

  // Typing with "only matching rows" on shows exactly the rows that hold the
  // text, whatever its case; the whole list's export is unchanged meanwhile,
  // and closing the dialog brings every row back.
  void findShowsOnlyMatching_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("a word") << u"jaarli"_s;
    QTest::newRow("capitals fold") << u"KARJA"_s;
    QTest::newRow("across the space") << u"a l"_s;
    QTest::newRow("in no row") << u"zz"_s;
    QTest::newRow("every row") << u"i"_s;
  }
  void findShowsOnlyMatching() {
    QFETCH(QString, text);
    TFormEtsi* find = OpenFind();
    QVERIFY(find && find->isVisible());
    InFind<QCheckBox>("cbSuodata")->setChecked(true);
    QTest::keyClicks(InFind<QLineEdit>("edEtsi"), text);
    const QStringList expected = Matching(text);
    QCOMPARE(ViewRows(List()), expected);
    QCOMPARE(InFind<QLabel>("lbOsumat")->text(), MatchCountText(static_cast<std::int32_t>(expected.size())));
    QCOMPARE(FromAnsiRows(form_->CurrentExportSource().Rows), all_);
    // Switched off: every row, the count still shown.
    InFind<QCheckBox>("cbSuodata")->setChecked(false);
    QCOMPARE(ViewRows(List()), all_);
    InFind<QCheckBox>("cbSuodata")->setChecked(true);
    QTest::mouseClick(InFind<QPushButton>("btSulje"), Qt::LeftButton);
    QVERIFY(!find->isVisible());
    QCOMPARE(ViewRows(List()), all_);
  }

  // "Etsi seuraava" (the button, Enter, F3) goes to each row that holds the
  // text in turn and round from the last to the first; with the filter on it
  // walks the rows shown.
  void findNext_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("filtered");
    QTest::newRow("several rows") << u"liira"_s << false;
    QTest::newRow("one row") << u"alkajia"_s << false;
    QTest::newRow("filtered") << u"nirri"_s << true;
  }
  void findNext() {
    QFETCH(QString, text);
    QFETCH(bool, filtered);
    OpenFind();
    InFind<QCheckBox>("cbSuodata")->setChecked(filtered);
    InFind<QLineEdit>("edEtsi")->setText(text);
    const QStringList expected = Matching(text);
    QVERIFY(!expected.isEmpty());
    QStringList visited;
    for (int i = 0; i < expected.size() + 1; ++i) {
      if (i % 3 == 0)
        QTest::mouseClick(InFind<QPushButton>("btSeuraava"), Qt::LeftButton);
      else if (i % 3 == 1)
        QTest::keyClick(InFind<QLineEdit>("edEtsi"), Qt::Key_Return);
      else
        C<QAction>("EtsiSeuraava1")->trigger();
      visited << List()->currentIndex().data().toString();
      QCOMPARE(List()->SelectedRows().size(), 1u);
    }
    QCOMPARE(visited, expected + QStringList{expected.first()});
  }

  void findNextWithoutMatch() {
    OpenFind();
    InFind<QCheckBox>("cbSuodata")->setChecked(false);
    InFind<QLineEdit>("edEtsi")->setText(u"qqq"_s);
    List()->setCurrentIndex(List()->model()->index(3, 0));
    InFind<QPushButton>("btSeuraava")->click();
    QCOMPARE(List()->currentIndex().row(), 3);
    QCOMPARE(InFind<QLabel>("lbOsumat")->text(), u"Ei osumia."_s);
  }

  // The selected rows, in the list's order whatever order they were chosen
  // in, under the export's header counting them; through the real clipboard.
  void copySelected_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("viewRows");
    QTest::newRow("one row") << QString() << QList<int>{4};
    QTest::newRow("rows apart, chosen backwards") << QString() << QList<int>{20, 0, 7};
    QTest::newRow("all of a filter") << u"kirja"_s << QList<int>{-1};
  }
  void copySelected() {
    QFETCH(QString, filter);
    QFETCH(QList<int>, viewRows);
    if (!filter.isEmpty()) {
      OpenFind();
      InFind<QCheckBox>("cbSuodata")->setChecked(true);
      InFind<QLineEdit>("edEtsi")->setText(filter);
    }
    QStringList expected;
    if (viewRows == QList<int>{-1}) {
      List()->selectAll();
      expected = Matching(filter);
    } else {
      Select(viewRows);
      QList<int> sorted = viewRows;
      std::sort(sorted.begin(), sorted.end());
      for (int row : sorted) expected << all_[row];
    }
    QApplication::clipboard()->setText(u"jotain muuta"_s);
    C<QAction>("KopioiValitut1")->trigger();
    QVERIFY(test::Messages().empty());
    QCOMPARE(ToAnsi(QApplication::clipboard()->text()), Expected(expected).toStdString());
    // The whole list's copy is as it was.
    C<QAction>("Kopioi1")->trigger();
    QCOMPARE(ToAnsi(QApplication::clipboard()->text()), Expected(all_).toStdString());
  }

  void copySelectedNeedsSelection() {
    QApplication::clipboard()->setText(u"jotain muuta"_s);
    C<QAction>("KopioiValitut1")->trigger();
    QCOMPARE(test::Messages().size(), 1u);
    QCOMPARE(test::Messages()[0].text, u"Valitse ensin kopioitavat rivit!"_s);
    QCOMPARE(QApplication::clipboard()->text(), u"jotain muuta"_s);
  }

  // Saved through the real save dialog into a real file; the context menu's
  // item does the same as the menu's.
  void saveSelected_data() {
    QTest::addColumn<bool>("fromContextMenu");
    QTest::newRow("menu") << false;
    QTest::newRow("context menu") << true;
  }
  void saveSelected() {
    QFETCH(bool, fromContextMenu);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"valitut.txt"_s);
    Select({2, 3, 30});
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      dialog->findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(path);
      dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
    });
    if (fromContextMenu) {
      QMenu* menu = form_->ResultMenuAt(List()->visualRect(List()->model()->index(2, 0)).center());
      QAction* save = test::Child<QAction>(menu, "TallennaValitut2");
      QVERIFY(save->isEnabled());
      save->trigger();
      delete menu;
    } else {
      C<QAction>("TallennaValitut1")->trigger();
    }
    QVERIFY(test::Messages().empty());
    QCOMPARE(test::ReadFile(path), Expected({all_[2], all_[3], all_[30]}));
  }

  // A right click on a row's word: "Pidä sana" runs again at once with the
  // word in every row, first; "Jätä sana pois" with the word in none. Either
  // undoes the other for that word, and the dialog shows the words.
  void steerFromContextMenu_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("word");
    QTest::addColumn<bool>("pin");
    QTest::newRow("pin a first word") << 0 << 0 << true;
    QTest::newRow("pin a second word") << 3 << 1 << true;
    QTest::newRow("exclude a first word") << 5 << 0 << false;
    QTest::newRow("exclude a second word") << 0 << 1 << false;
  }
  void steerFromContextMenu() {
    QFETCH(int, row);
    QFETCH(int, word);
    QFETCH(bool, pin);
    SetSteering({}, {});
    RunAgain();
    const QStringList before = all_;
    const QString chosen = before[row].split(u' ')[word];
    const QPoint point = OverWord(row, word);
    QCOMPARE(List()->WordAt(point).Word, ToAnsi(chosen));
    TriggerInMenu(point, pin ? "PidaSana2" : "JataSanaPois2");
    QVERIFY(test::Messages().empty());
    all_ = FromAnsiRows(form_->CurrentExportSource().Rows);
    QVERIFY(!all_.isEmpty());
    QStringList expected;
    for (const QString& line : before) {
      const bool has = line.split(u' ').contains(chosen);
      if (has == pin) expected << line;
    }
    if (pin) {
      for (const QString& line : all_) QCOMPARE(line.split(u' ').first(), chosen);
      QCOMPARE(all_.size(), expected.size());
    } else {
      QCOMPARE(all_, expected);
    }
    QCOMPARE(form_->CurrentExportSource().SteeringLine,
             SteeringHeaderLine(pin ? std::vector{ToAnsi(chosen)} : std::vector<std::string>{},
                                pin ? std::vector<std::string>{} : std::vector{ToAnsi(chosen)}));
    // The other item for the same word: the word moves from one list to the other.
    const int again = all_.indexOf(QRegularExpression(u"\\b"_s + chosen + u"\\b"_s));
    if (again >= 0) {
      TriggerInMenu(OverWord(again, all_[again].split(u' ').indexOf(chosen)), "JataSanaPois2");
      QCOMPARE(form_->CurrentExportSource().SteeringLine, SteeringHeaderLine({}, {ToAnsi(chosen)}));
    }
    SetSteering({}, {});
    RunAgain();
  }

  // A pinned word whose letters are not in the text refuses the run with the
  // error box naming it; the list stays as the last run left it.
  void pinnedWordRefused() {
    SetSteering({"kissa"}, {});
    const QStringList before = all_;
    form_->btOKClick();
    QCOMPARE(test::Messages().size(), 1u);
    QCOMPARE(test::Messages()[0].kind, MessageRecord::Kind::Error);
    QCOMPARE(test::Messages()[0].text, FromAnsi(PinnedWordRefusal("kissa", false)));
    QCOMPARE(FromAnsiRows(form_->CurrentExportSource().Rows), before);
    SetSteering({}, {});
  }

  // The dialog's boxes: words apart at blanks and commas, each once whatever
  // its case, in the order typed.
  void wordsOfText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("empty") << u""_s << QStringList{};
    QTest::newRow("blanks and commas")
        << u" kissa,koira  ja, "_s << QStringList{u"kissa"_s, u"koira"_s, u"ja"_s};
    QTest::newRow("once whatever the case") << u"Äiti äiti ÄITI isä"_s << QStringList{u"Äiti"_s, u"isä"_s};
  }
  void wordsOfText() {
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QCOMPARE(FromAnsiRows(WordsOfText(ToAnsi(text))), words);
  }

  // The header names the words of the run, one line after the count, in the
  // copy and the save alike; a run without them has the header as always.
  void steeringLineInExport_data() {
    QTest::addColumn<QStringList>("pinned");
    QTest::addColumn<QStringList>("excluded");
    QTest::addColumn<QByteArray>("line");  // "" no line
    QTest::newRow("none") << QStringList{} << QStringList{} << QByteArray();
    QTest::newRow("pinned") << QStringList{u"kirja"_s} << QStringList{}
                            << QByteArray("Pidetyt sanat: kirja.");
    QTest::newRow("excluded") << QStringList{} << QStringList{u"jaarli"_s, u"nirri"_s}
                              << QByteArray("Pois j\xE4tetyt sanat: jaarli, nirri.");
    QTest::newRow("both") << QStringList{u"kirja"_s} << QStringList{u"laari"_s}
                          << QByteArray("Pidetyt sanat: kirja. Pois j\xE4tetyt sanat: laari.");
  }
  void steeringLineInExport() {
    QFETCH(QStringList, pinned);
    QFETCH(QStringList, excluded);
    QFETCH(QByteArray, line);
    std::vector<std::string> p, e;
    for (const QString& w : pinned) p.push_back(ToAnsi(w));
    for (const QString& w : excluded) e.push_back(ToAnsi(w));
    SetSteering(p, e);
    RunAgain();
    QVERIFY(test::Messages().empty());
    QByteArray expected = "Kirjainlaari v1.11\r\nAnagrammeja sanoista 'kirjainlaari'.\r\nYhteens\xE4 " +
                          QByteArray::number(all_.size()) + " kpl.\r\n";
    if (!line.isEmpty()) expected += line + "\r\n";
    expected += "\r\n";
    for (const QString& row : all_) expected += QByteArray::fromStdString(ToAnsi(row)) + "\r\n";
    C<QAction>("Kopioi1")->trigger();
    QCOMPARE(QByteArray::fromStdString(ToAnsi(QApplication::clipboard()->text())), expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"lista.txt"_s);
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      dialog->findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(path);
      dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
    });
    C<QAction>("Tallenna1")->trigger();
    QCOMPARE(test::ReadFile(path), expected);
    SetSteering({}, {});
    RunAgain();
  }

  // The words dialog, named as its menu item, says how to separate the
  // words, and its OK starts a new run; the words show on a line above the
  // list while they steer it, and "Tyhjennä" there drops them and runs again.
  void steeringWordsShownAndCleared() {
    QString title, hint;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<TFormSanat*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      title = dialog->windowTitle();
      hint = test::Child<QLabel>(dialog, "Label3")->text();
      dialog->SetWords({"kirja"}, {"aari"});
      dialog->accept();
    });
    C<QAction>("Sanat1")->trigger();
    QCOMPARE(title + u"\u2026"_s, C<QAction>("Sanat1")->text().remove(u'&'));
    QVERIFY(hint.contains(u"välilyönnillä"_s));
    QTRY_COMPARE(form_->CurrentExportSource().SteeringLine,
                 std::string("Pidetyt sanat: kirja. Pois j\xE4tetyt sanat: aari."));
    QTRY_VERIFY(!form_->IsRunning());
    auto* line = C<QLabel>("lbSanat");
    QVERIFY(line->isVisible());
    QCOMPARE(line->toolTip(), u"Pidetyt sanat: kirja. Pois jätetyt sanat: aari."_s);
    QCOMPARE(List()->y(), 76);
    QVERIFY(C<QPushButton>("btTyhjenna")->isVisible());
    QTest::mouseClick(C<QPushButton>("btTyhjenna"), Qt::LeftButton);
    QVERIFY(!line->isVisible());
    QCOMPARE(List()->geometry(), QRect(240, 56, 225, 337));
    QTRY_COMPARE(form_->CurrentExportSource().SteeringLine, std::string());
    QTRY_VERIFY(!form_->IsRunning());
    QCOMPARE(FromAnsiRows(form_->CurrentExportSource().Rows), all_);
  }

  // Best first: each row's tool tip is its score, the list sorted by it; in
  // the found order there is none.
  void scoresWhenBestFirst() {
    C<QAction>("ParhaatEnsin1")->trigger();
    RunAgain();
    C<QAction>("Loytojarjestys1")->trigger();
    const CommonnessTable* none = nullptr;
    CommonnessTable table;
    table.Load(ToAnsi(ProgramFolder()) + "suomi.dic.freq");
    table.GrammarLater(ToAnsi(ProgramFolder()) + "suomi.dic.gram");
    const QAbstractItemModel* model = List()->model();
    std::int32_t previous = std::numeric_limits<std::int32_t>::max();
    for (int row = 0; row < model->rowCount(); ++row) {
      const std::int32_t score = ScoreLine(ToAnsi(all_[row]), "kirjainlaari", table.Loaded() ? &table : none);
      QCOMPARE(model->index(row, 0).data(Qt::ToolTipRole).toString(), u"Pisteet: %1"_s.arg(score));
      QVERIFY(score <= previous);
      previous = score;
    }
    // The best rows' order found is a new run's, which the switch started.
    QTRY_VERIFY(!List()->model()->index(0, 0).data(Qt::ToolTipRole).isValid());
    QTRY_VERIFY(!form_->IsRunning());
    all_ = FromAnsiRows(form_->CurrentExportSource().Rows);
  }

  // Switching the order re-sorts the list already shown, with no new run:
  // best first by score, ties as found, and back to the order found.
  void orderSwitchResortsTheShownList() {
    const QStringList found = all_;
    const QString total = C<QLabel>("lbLuodut")->text();
    C<QAction>("ParhaatEnsin1")->trigger();
    QVERIFY(!form_->IsRunning());
    const QStringList best = FromAnsiRows(form_->CurrentExportSource().Rows);
    QVERIFY(best != found);
    QStringList a = best, b = found;
    a.sort();
    b.sort();
    QCOMPARE(a, b);
    const QAbstractItemModel* model = List()->model();
    int previous = std::numeric_limits<int>::max();
    for (int row = 0; row < model->rowCount(); ++row) {
      const int score = model->index(row, 0).data(Qt::ToolTipRole).toString().section(u' ', 1).toInt();
      QVERIFY(score <= previous);
      if (row > 0 && score == previous) QVERIFY(found.indexOf(best[row]) > found.indexOf(best[row - 1]));
      previous = score;
    }
    C<QAction>("Loytojarjestys1")->trigger();
    QCOMPARE(FromAnsiRows(form_->CurrentExportSource().Rows), found);
    QVERIFY(!model->index(0, 0).data(Qt::ToolTipRole).isValid());
    QTest::qWait(20);  // (no run was asked for)
    QCOMPARE(C<QLabel>("lbLuodut")->text(), total);
  }

  // "Laske kaikki" runs the request again at once and puts the count of all
  // anagrams beside the rows' count; switched off, the label is as before.
  void countAll() {
    C<QAction>("LaskeKaikki1")->trigger();
    QVERIFY(C<QAction>("LaskeKaikki1")->isChecked());
    // The run starts once the menu's handler has returned.
    const QRegularExpression withTotal(u"^\\((\\d+) / ([\\d ]+) kpl\\)$"_s);
    QVERIFY(!withTotal.match(C<QLabel>("lbKpl")->text()).hasMatch());
    QTRY_VERIFY(withTotal.match(C<QLabel>("lbKpl")->text()).hasMatch());
    const QString label = C<QLabel>("lbKpl")->text();
    const auto match = withTotal.match(label);
    QCOMPARE(match.captured(1).toInt(), all_.size());
    QVERIFY(match.captured(2).remove(u' ').toLongLong() >= all_.size());
    C<QAction>("LaskeKaikki1")->trigger();
    RunAgain();
    QCOMPARE(C<QLabel>("lbKpl")->text(), u"(%1 kpl)"_s.arg(all_.size()));
  }

  // Both numbers of the label in one format, groups of three.
  void countLabel_data() {
    QTest::addColumn<int>("shown");
    QTest::addColumn<qulonglong>("count");
    QTest::addColumn<bool>("saturated");
    QTest::addColumn<bool>("atLeast");
    QTest::addColumn<QString>("label");
    QTest::newRow("small") << 3 << 3ull << false << false << u"(3 / 3 kpl)"_s;
    QTest::newRow("groups of three") << 32766 << 4115189ull << false << false
                                     << u"(32 766 / 4 115 189 kpl)"_s;
    QTest::newRow("exactly a thousand") << 0 << 1000ull << false << false << u"(0 / 1 000 kpl)"_s;
    QTest::newRow("saturated") << 32766 << 18446744073709551615ull << true << false
                               << u"(32 766 / yli 18 triljoonaa kpl)"_s;
    QTest::newRow("counting or stopped")
        << 32766 << 18885361ull << false << true << u"(32 766 / v\u00E4hint\u00E4\u00E4n 18 885 361 kpl)"_s;
  }
  void countLabel() {
    QFETCH(int, shown);
    QFETCH(qulonglong, count);
    QFETCH(bool, saturated);
    QFETCH(bool, atLeast);
    QFETCH(QString, label);
    QCOMPARE(FromAnsi(CountLabelWithTotal(shown, AnagramTotal{count, saturated}, atLeast)), label);
  }

  // A row too long for the column shows whole in its tool tip, above its
  // score; a row that fits keeps only its own tip.
  void longRowShownWholeInItsToolTip() {
    ResultListModel model;
    model.SetRowCount(2);
    model.SetCell(0, "kissa");
    const std::string longRow = "kirjainlaari kirjainlaari kirjainlaari kirjainlaari kirjainlaari";
    model.SetCell(1, longRow);
    model.Flush();
    ResultListView view;
    view.SetModel(&model);
    view.resize(150, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QPoint shortRow = view.visualRect(model.index(0)).center();
    const QPoint longOne = view.visualRect(model.index(1)).center();
    QCOMPARE(view.ToolTipAt(shortRow), QString());
    QCOMPARE(view.ToolTipAt(longOne), FromAnsi(longRow));
    model.SetToolTipText([](std::string_view) { return std::string("Pisteet: 7"); });
    QCOMPARE(view.ToolTipAt(shortRow), u"Pisteet: 7"_s);
    QCOMPARE(view.ToolTipAt(longOne), FromAnsi(longRow) + u"\nPisteet: 7"_s);
    view.resize(1000, 100);  // wide enough: the row is seen whole
    QTRY_COMPARE(view.ToolTipAt(view.visualRect(model.index(1)).center()), u"Pisteet: 7"_s);
  }

  // Which word a right click lands on: a blank belongs to the word before it.
  void wordIndexAt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("upTo");  // the point lies just past this much of the text
    QTest::addColumn<int>("word");
    QTest::newRow("first letter") << u"kirja laari"_s << u""_s << 0;
    QTest::newRow("on the blank") << u"kirja laari"_s << u"kirja"_s << 0;
    QTest::newRow("second word") << u"kirja laari"_s << u"kirja "_s << 1;
    QTest::newRow("last letter") << u"kirja laari"_s << u"kirja laar"_s << 1;
    QTest::newRow("past the end") << u"kirja laari"_s << u"kirja laari"_s << -1;
    QTest::newRow("empty row") << u""_s << u""_s << -1;
  }
  void wordIndexAt() {
    QFETCH(QString, text);
    QFETCH(QString, upTo);
    QFETCH(int, word);
    const QFontMetrics metrics(List()->font());
    QCOMPARE(WordIndexAt(text, metrics.horizontalAdvance(upTo) + 1, metrics), word);
  }
};

QTEST_MAIN(TestResultList)
#include "test_result_list.moc"
