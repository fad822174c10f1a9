// "Käytä myös nimiä" in the settings dialog: the bundled names join the
// dictionary's words at once, after them; the status bar counts them all, a
// run uses them, and the choice is kept as `Nimet` for the next start. A
// store without the value starts without the names. "Yhdyssanat" beside it
// likewise: the next run also makes compounds, kept as `Yhdyssanat`.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "asetukset/asetukset.h"
#include "common/spinedit.h"
#include "engine/engine.h"
#include "window_fixture.h"

using namespace kl;
using namespace Qt::StringLiterals;

class TestNamesSetting : public QObject {
  Q_OBJECT

  // The words of suomi.dic, and with the names after them, as the engine reads them.
  static std::int32_t WordsWith(bool names) {
    Engine engine;
    const std::string folder = ProgramFolder().toStdString();
    engine.LoadDictionary(folder + "suomi.dic");
    if (names) engine.AppendDictionary(folder + "nimet.dic");
    return engine.WordCount();
  }

  // Opens the settings dialog from the menu, sets the names box (or another)
  // and presses OK.
  static void ChooseNames(TMainForm& form, bool on, const char* boxName = "cbNimet") {
    auto* dialog = test::Child<TFormAsetukset>(&form, "FormAsetukset");
    bool shownAs = !on;
    QTimer::singleShot(0, dialog, [dialog, on, &shownAs, boxName] {
      auto* box = test::Child<QCheckBox>(dialog, boxName);
      shownAs = box->isChecked();
      box->setChecked(on);
      QTest::mouseClick(test::Child<QPushButton>(dialog, "OK"), Qt::LeftButton);
    });
    test::Child<QAction>(&form, "Asetukset1")->trigger();
    QCOMPARE(shownAs, !on);  // the box showed the setting before the change
  }

  // The rows of a one-word run of `source`, from the window's list.
  static QStringList OneWordRows(TMainForm& form, const QString& source) {
    auto* edit = test::Child<QLineEdit>(&form, "edSanat");
    edit->clear();
    QTest::keyClicks(edit, source);
    test::Child<TRxSpinEdit>(&form, "seMaxWords")->SetValue(1);
    QTest::mouseClick(test::Child<QPushButton>(&form, "btOK"), Qt::LeftButton);
    QStringList rows;
    for (const std::string& row : form.CurrentExportSource().Rows) rows << QString::fromLatin1(row.c_str());
    return rows;
  }

  static QString Panel(TMainForm& form) { return test::Child<QLabel>(&form, "StatusPanel0")->text(); }

private slots:
  void initTestCase() { SetUpApplication(*qApp); }

  void boxChangesTheWordsAndIsKept() {
    test::SettingsFolder folder;
    test::Messages().clear();
    const std::int32_t alone = WordsWith(false);
    const std::int32_t mixed = WordsWith(true);
    QVERIFY(mixed > alone);

    auto form = test::StartProgram();
    QCOMPARE(form->WordEngine().WordCount(), alone);
    QCOMPARE(OneWordRows(*form, u"aino"_s), (QStringList{u"aion"_s, u"anoi"_s}));

    // On: at once, the names after the dictionary's words, whose order stays.
    ChooseNames(*form, true);
    QCOMPARE(form->WordEngine().WordCount(), mixed);
    QCOMPARE(Panel(*form), QString::number(mixed) + u" sanaa muistissa"_s);
    QCOMPARE(OneWordRows(*form, u"aino"_s), (QStringList{u"aion"_s, u"anoi"_s, u"aino"_s, u"iona"_s}));
    QVERIFY(test::Messages().empty());
    QVERIFY(form->close());
    form.reset();
    QVERIFY(test::SettingsFolder::Stored().Nimet);

    // Kept for the next start; off again gives the dictionary alone.
    auto again = test::StartProgram();
    QCOMPARE(again->WordEngine().WordCount(), mixed);
    ChooseNames(*again, false);
    QCOMPARE(again->WordEngine().WordCount(), alone);
    QCOMPARE(Panel(*again), QString::number(alone) + u" sanaa muistissa"_s);
    QCOMPARE(OneWordRows(*again, u"aino"_s), (QStringList{u"aion"_s, u"anoi"_s}));
    QVERIFY(again->close());
    again.reset();
    QVERIFY(!test::SettingsFolder::Stored().Nimet);
  }

  void compoundsBoxMakesCompoundsAndIsKept() {
    test::SettingsFolder folder;
    test::Messages().clear();
    auto form = test::StartProgram();
    const QStringList words = OneWordRows(*form, u"kissakala"_s);
    QVERIFY(!words.contains(u"kalakissa"_s));

    // On: the dictionary's words first, as before, then the compounds.
    ChooseNames(*form, true, "cbYhdyssanat");
    const QStringList withCompounds = OneWordRows(*form, u"kissakala"_s);
    QCOMPARE(withCompounds.mid(0, words.size()), words);
    QVERIFY(withCompounds.contains(u"kalakissa"_s));
    QVERIFY(form->CurrentExportSource().Compounds);
    QVERIFY(test::Messages().empty());
    QVERIFY(form->close());
    form.reset();
    QVERIFY(test::SettingsFolder::Stored().Yhdyssanat);

    // Kept for the next start; off again, the words alone.
    auto again = test::StartProgram();
    QCOMPARE(OneWordRows(*again, u"kissakala"_s), withCompounds);
    ChooseNames(*again, false, "cbYhdyssanat");
    QCOMPARE(OneWordRows(*again, u"kissakala"_s), words);
    QVERIFY(!again->CurrentExportSource().Compounds);
    QVERIFY(again->close());
    again.reset();
    QVERIFY(!test::SettingsFolder::Stored().Yhdyssanat);
  }
};

QTEST_MAIN(TestNamesSetting)
#include "test_names_setting.moc"
