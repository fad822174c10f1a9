// The result list after a run, driven as a user drives it: finding a text
// (only the rows that hold it, or the next such row), copying and saving the
// selected rows through the real clipboard and a real file.

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "common/ansi.h"
#include "common/spinedit.h"
#include "etsi/etsi.h"
#include "main/export.h"
#include "main/result_list.h"
#include "main/row_find.h"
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
  static QByteArray Expected(const QStringList& rows) {
    ExportSource source{"kirjainlaari", static_cast<std::int32_t>(rows.size()), {}};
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
};

QTEST_MAIN(TestResultList)
#include "test_result_list.moc"
