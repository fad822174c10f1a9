// The order of the rows chosen in "&Näytä" is kept in the settings as
// `Jarjestys`: chosen, stored by the close, read at the next start; a store
// without it, or with a value it never had, starts in the found order, and the
// nine values beside it come back as they were. So do the four limits and
// the source text the window was closed with.

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>

#include "common/spinedit.h"

#include "window_fixture.h"

using namespace kl;

class TestOrderSetting : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { SetUpApplication(*qApp); }

  void limitsAndSourceComeBack() {
    test::SettingsFolder folder;
    {
      auto form = test::StartProgram();
      QCOMPARE(test::Child<QLineEdit>(form.get(), "edSanat")->text(), QString());
      QVERIFY(form->close());
    }
    // Nothing changed: none of them stored.
    auto registry = CreateUserRegistry();
    registry->OpenKey(kSettingsKey, true);
    for (const char* name : {"MinPituus", "MaxPituus", "MinSanoja", "MaxSanoja", "Lahdeteksti"})
      QVERIFY2(registry->IsMissing(name), name);
    registry->CloseKey();
    {
      auto form = test::StartProgram();
      test::Child<TRxSpinEdit>(form.get(), "seWordMaxLength")->SetValue(9);
      test::Child<TRxSpinEdit>(form.get(), "seWordMinLength")->SetValue(3);
      test::Child<TRxSpinEdit>(form.get(), "seMaxWords")->SetValue(4);
      test::Child<TRxSpinEdit>(form.get(), "seMinWords")->SetValue(2);
      test::Child<QLineEdit>(form.get(), "edSanat")->setText(QStringLiteral("Äänekoski"));
      QVERIFY(form->close());
    }
    auto form = test::StartProgram();
    QCOMPARE(test::Child<TRxSpinEdit>(form.get(), "seWordMinLength")->Value(), 3);
    QCOMPARE(test::Child<TRxSpinEdit>(form.get(), "seWordMaxLength")->Value(), 9);
    QCOMPARE(test::Child<TRxSpinEdit>(form.get(), "seMinWords")->Value(), 2);
    QCOMPARE(test::Child<TRxSpinEdit>(form.get(), "seMaxWords")->Value(), 4);
    QCOMPARE(test::Child<QLineEdit>(form.get(), "edSanat")->text(), QStringLiteral("Äänekoski"));
    QVERIFY(form->close());
  }

  // A pasted book is not remembered: the next start has an empty source and
  // the settings file stays small. Up to 64 KiB is remembered whole.
  void aPastedBookIsNotRemembered_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("remembered");
    QTest::newRow("64 KiB") << 65536 << true;
    QTest::newRow("1 MB") << 1'000'000 << false;
  }
  void aPastedBookIsNotRemembered() {
    QFETCH(int, length);
    QFETCH(bool, remembered);
    test::SettingsFolder folder;
    QString book;
    while (book.size() < length) book += QStringLiteral("kissa ");
    book.truncate(length);
    {
      auto form = test::StartProgram();
      test::Child<QLineEdit>(form.get(), "edSanat")->setText(book);
      QVERIFY(form->close());
    }
    auto form = test::StartProgram();
    QCOMPARE(test::Child<QLineEdit>(form.get(), "edSanat")->text(), remembered ? book : QString());
    QVERIFY(QFileInfo(folder.KeyFolder() + QStringLiteral("/registry.reg")).size() < 200'000);
    QVERIFY(form->close());
  }

  void roundTrip_data() {
    QTest::addColumn<int>("storedBefore");  // -1: no value
    QTest::addColumn<QString>("chosen");    // the item chosen, or none
    QTest::addColumn<bool>("bestAtStart");
    QTest::addColumn<int>("storedAfter");
    QTest::newRow("first start, best chosen") << -1 << QStringLiteral("ParhaatEnsin1") << false << 1;
    QTest::newRow("first start, nothing chosen") << -1 << QString() << false << 0;
    QTest::newRow("best kept, found chosen") << 1 << QStringLiteral("Loytojarjestys1") << true << 0;
    QTest::newRow("best kept, nothing chosen") << 1 << QString() << true << 1;
    QTest::newRow("unknown value reads as found") << 7 << QString() << false << 0;
  }
  void roundTrip() {
    QFETCH(int, storedBefore);
    QFETCH(QString, chosen);
    QFETCH(bool, bestAtStart);
    QFETCH(int, storedAfter);
    test::SettingsFolder folder;
    Settings nine = DefaultSettings();
    nine.Luodut = 12;
    nine.Kaynnistykset = 3;
    nine.Font = "Arial";
    nine.FontSize = 10;
    nine.Toista = true;
    test::SettingsFolder::Store(nine);
    if (storedBefore >= 0) {
      auto registry = CreateUserRegistry();
      QVERIFY(registry->OpenKey(kSettingsKey, true));
      registry->WriteInteger("Jarjestys", storedBefore);
      registry->CloseKey();
    }

    auto form = test::StartProgram();
    QCOMPARE(test::Child<QAction>(form.get(), "ParhaatEnsin1")->isChecked(), bestAtStart);
    QCOMPARE(test::Child<QAction>(form.get(), "Loytojarjestys1")->isChecked(), !bestAtStart);
    QCOMPARE(form->ChosenResultOrder(), bestAtStart ? ResultOrder::Best : ResultOrder::Found);
    if (!chosen.isEmpty()) test::Child<QAction>(form.get(), chosen.toLatin1().constData())->trigger();
    QVERIFY(form->close());
    form.reset();

    const Settings stored = test::SettingsFolder::Stored();
    QCOMPARE(stored.Jarjestys, storedAfter);
    Settings expected = nine;
    expected.Kaynnistykset = 4;
    expected.Jarjestys = storedAfter;
    QCOMPARE(stored == expected, true);

    auto again = test::StartProgram();
    QCOMPARE(test::Child<QAction>(again.get(), "ParhaatEnsin1")->isChecked(), storedAfter == 1);
  }
};

QTEST_MAIN(TestOrderSetting)
#include "test_order_setting.moc"
