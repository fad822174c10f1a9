// The main window's and the settings dialog's logic without a window: the
// spin edits' text rules, the limit coupling with its cascades, the position
// store, the event pump's throttle, the result list's held-back rows and the
// dictionary-name rule of the settings dialog.

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <thread>

#include "asetukset/asetukset.h"
#include "common/spinedit.h"
#include "limit_coupling_cases.h"
#include "main/event_pump.h"
#include "main/form_placement.h"
#include "main/limit_coupling.h"
#include "main/result_list.h"
#include "memory_registry.h"

using namespace kl;
using namespace Qt::StringLiterals;

namespace {

// Four limit edits that behave as the window's: a value set is brought into
// 1..36 and fires the edit's change handler when it changes the text; a typed
// text fires it once the typing is over, brought into 1..36 first.
class HeadlessLimits final : public LimitEdits {
public:
  // Indexed through Index(), so the order here is the numeric order of the SpinEdit enumerators,
  // which must stay within 0..3.
  std::array<std::string, 4> texts{"2", "12", "1", "2"};
  SpinEditModel model = SpinEditModel::Bounded(1, 36);

  // Reads the text as it stands, without bringing it into 1..36: after "40" is typed this gives 40
  // until Commit() rewrites the text as "36".
  std::int32_t Value(SpinEdit edit) override { return model.Value(texts[Index(edit)]); }
  // Mutually recursive with CoupleLimits(), which gets this object and can set further edits
  // through it. Two things keep that in order: an unchanged text returns early, which ends a
  // cascade once the values have settled, and the new text is stored before the coupling runs, so
  // nested calls read the new value and not the old one.
  void SetValue(SpinEdit edit, std::int32_t value) override {
    const std::string text = model.TextFor(value);
    if (texts[Index(edit)] == text) return;
    texts[Index(edit)] = text;
    CoupleLimits(edit, *this);
  }
  // The user typing a text, and the end of the typing.
  void Type(SpinEdit edit, const std::string& text) { texts[Index(edit)] = text; }
  // Unlike SetValue(), this runs the coupling even when the text stays the same, because Type()
  // has already stored the text without telling the coupling about it.
  void Commit(SpinEdit edit) {
    texts[Index(edit)] = model.TextAfterFocusOut(texts[Index(edit)]);
    CoupleLimits(edit, *this);
  }
  QString Texts() const {
    QStringList list;
    for (const std::string& text : texts) list << QString::fromStdString(text);
    return list.join(u',');
  }
  static std::size_t Index(SpinEdit edit) { return static_cast<std::size_t>(edit); }
};

// Writes each call down as text in one shared list, so a single comparison checks the order of the
// calls as well as their arguments.
class FakeScreen final : public ScreenSettingsTarget {
public:
  std::vector<std::string> calls;
  void ApplyResultFont(const std::string& font, std::int32_t size) override {
    calls.push_back("font " + font + " " + std::to_string(size));
  }
  void SetHintsShown(bool shown) override { calls.push_back(shown ? "hints on" : "hints off"); }
  void SetNamesUsed(bool used) override { calls.push_back(used ? "names on" : "names off"); }
};

}  // namespace

// Qt Test runs each slot once per row of the slot with the same name plus "_data", or once if
// there is none. Each test builds its own models, registries and settings, so no test depends on
// another having run before it.
class TestWindowLogic : public QObject {
  Q_OBJECT
private slots:
  // "value" is what the text reads as while it is being typed, "afterFocusOut" the text left once
  // the focus has gone. The two rules are separate: a text that gives no number reads as 1 when
  // bounded and 0 when unbounded, yet the text itself is left alone.
  void spinValue_data() {
    QTest::addColumn<bool>("bounded");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("afterFocusOut");
    QTest::newRow("limit: plain number") << true << u"12"_s << 12 << u"12"_s;
    QTest::newRow("limit: empty counts as 1, stays empty") << true << u""_s << 1 << u""_s;
    QTest::newRow("limit: sign alone counts as 1") << true << u"-"_s << 1 << u"-"_s;
    QTest::newRow("limit: typed 40 is 40 until focus leaves") << true << u"40"_s << 40 << u"36"_s;
    QTest::newRow("limit: typed 0 becomes 1") << true << u"0"_s << 0 << u"1"_s;
    QTest::newRow("limit: negative becomes 1") << true << u"-5"_s << -5 << u"1"_s;
    // A number already in range keeps its spelling: "+7" is not rewritten as "7".
    QTest::newRow("limit: plus sign") << true << u"+7"_s << 7 << u"+7"_s;
    // Not the same as 40, which is brought down to 36: a number that does not fit 32 bits counts
    // as no number at all, so it reads as 1 and its text stays.
    QTest::newRow("limit: beyond 32 bits counts as 1") << true << u"99999999999"_s << 1 << u"99999999999"_s;
    QTest::newRow("size: empty reads 0") << false << u""_s << 0 << u""_s;
    QTest::newRow("size: sign only reads 0") << false << u"+"_s << 0 << u"+"_s;
    QTest::newRow("size: negative kept") << false << u"-3"_s << -3 << u"-3"_s;
    QTest::newRow("size: large kept") << false << u"2000"_s << 2000 << u"2000"_s;
    // Written as a subtraction because 2147483648 does not fit an int: negating that literal would
    // give a wider type, which does not match the int column.
    QTest::newRow("size: int32 minimum") << false << u"-2147483648"_s << -2147483647 - 1 << u"-2147483648"_s;
    QTest::newRow("size: beyond 32 bits reads 0") << false << u"2147483648"_s << 0 << u"2147483648"_s;
  }
  void spinValue() {
    QFETCH(bool, bounded);
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(QString, afterFocusOut);
    const SpinEditModel model = bounded ? SpinEditModel::Bounded(1, 36) : SpinEditModel::Unbounded();
    QCOMPARE(model.Value(text.toStdString()), value);
    QCOMPARE(QString::fromStdString(model.TextAfterFocusOut(text.toStdString())), afterFocusOut);
  }

  void spinTyping() {
    // Only the characters are judged, not whether they form a number: this mixture passes although
    // it could never be read as one.
    QVERIFY(SpinEditModel::IsTypable("+-0123456789"));
    QVERIFY(SpinEditModel::IsTypable(""));
    QVERIFY(!SpinEditModel::IsTypable("1.5"));
    QVERIFY(!SpinEditModel::IsTypable("1 "));
    QVERIFY(!SpinEditModel::IsTypable("a"));
    const SpinEditModel limit = SpinEditModel::Bounded(1, 36);
    // TextFor() brings a value into the bounds at once, whereas Value() reports a typed 40
    // unchanged.
    QCOMPARE(limit.TextFor(40), std::string("36"));
    QCOMPARE(limit.TextFor(-2), std::string("1"));
  }

  // The coupling of the limit pairs, the box's texts typed one at a time, then
  // the typing over.
  void coupling_data() {
    // The row carries just an index into CouplingCases(), and the test looks the case up again.
    QTest::addColumn<int>("row");
    for (std::size_t i = 0; i < test::CouplingCases().size(); ++i)
      QTest::newRow(test::CouplingCases()[i].name) << static_cast<int>(i);
  }
  // The start texts go straight into the array, so no coupling runs while a case is being set up.
  // Type() replaces the whole text each time, so only the last of the case's texts is there when
  // Commit() brings it into range and sets off the coupling.
  void coupling() {
    QFETCH(int, row);
    const test::CouplingCase& c = test::CouplingCases()[static_cast<std::size_t>(row)];
    HeadlessLimits limits;
    // A case's start must hold four texts parted by commas, in the order of HeadlessLimits::texts;
    // the loop below reads exactly four.
    const QStringList parts = QString::fromLatin1(c.start).split(u',');
    for (std::size_t i = 0; i < 4; ++i) limits.texts[i] = parts[static_cast<int>(i)].toStdString();
    for (const std::string& text : c.texts) limits.Type(c.edit, text);
    QCOMPARE(limits.Texts(), QString::fromLatin1(c.typed));
    limits.Commit(c.edit);
    QCOMPARE(limits.Texts(), QString::fromLatin1(c.end));
  }

  void placementRoundTrip() {
    test::MemoryRegistry registry;
    // The first four numbers are edges, not a position and a size: 200 + 481 = 681 and 150 + 466 =
    // 616, which is how "NormPos" is expected to hold them.
    WindowPlacement placement{200, 150, 200 + 481, 150 + 466, false, 96, 1024, 768};
    // The last argument ends up as "Visible": false gives "0" here, true gives "1" in the second
    // save below.
    QVERIFY(SavePlacement(registry, placement, false));
    QCOMPARE(registry.Text("FormVersion"), std::string("0"));
    QCOMPARE(registry.Text("Flags"), std::string("0"));
    QCOMPARE(registry.Text("ShowCmd"), std::string("1"));
    QCOMPARE(registry.Text("PixelsPerInch"), std::string("96"));
    QCOMPARE(registry.Text("NormPos"), std::string("200,150,681,616"));
    QCOMPARE(registry.Text("NormPos(1024x768)"), std::string("200,150,681,616"));
    QCOMPARE(registry.Text("MinMaxPos"), registry.Text("MinMaxPos(1024x768)"));
    QCOMPARE(registry.Text("Visible"), std::string("0"));
    // Saving must leave the registry closed behind it.
    QVERIFY(!registry.open);
    // Only the left and top edges come back. The screen size and the pixels per inch passed here
    // match the saved ones, so the stored position may be used.
    QCOMPARE(RestorePlacement(registry, 1024, 768, 96), std::optional(StoredPosition{200, 150}));
    SavePlacement(registry, placement, true);
    QCOMPARE(registry.Text("Visible"), std::string("1"));
  }

  // The size is stored beside the position once it has been other than laid
  // out (a store whose window never grew keeps the values it had), and from
  // then on at every save; what is read back must be two positive numbers.
  void sizeStoredOnceChanged() {
    test::MemoryRegistry registry;
    // The last two pairs start out equal, which stands for a window still at its laid-out size, so
    // the first save writes no "Koko".
    WindowPlacement placement{200, 150, 681, 616, false, 96, 1024, 768, 475, 420, 475, 420};
    QVERIFY(SavePlacement(registry, placement, false));
    QCOMPARE(registry.values.count("Koko"), std::size_t{0});
    QCOMPARE(RestoreSize(registry), std::nullopt);
    placement.ClientWidth = 800;
    placement.ClientHeight = 600;
    QVERIFY(SavePlacement(registry, placement, false));
    QCOMPARE(registry.Text("Koko"), std::string("800,600"));
    QCOMPARE(RestoreSize(registry), std::optional(StoredSize{800, 600}));
    // Back at the laid-out size, but "Koko" exists by now and must be written again; otherwise the
    // old 800,600 would be read back at the next start.
    placement.ClientWidth = 475;
    placement.ClientHeight = 420;
    QVERIFY(SavePlacement(registry, placement, false));
    QCOMPARE(registry.Text("Koko"), std::string("475,420"));
    // Covers missing, surplus, negative and zero numbers, the letter O in place of a zero, and a
    // stray space. The text itself is the failure message, so a failing entry can be told from the
    // others.
    for (const char* bad :
         {"", "800", "800,", ",600", "800,600,1", "-5,600", "0,600", "8OO,600", "800 ,600"}) {
      registry.values["Koko"] = bad;
      QVERIFY2(!RestoreSize(registry).has_value(), bad);
    }
  }

  void placementRestoreRules_data() {
    QTest::addColumn<QString>("sized");  // NormPos(1024x768); "-" for missing
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("ppi");
    QTest::addColumn<QString>("expected");  // "x,y" or "none"
    QTest::newRow("screen-sized first") << u"10,20,500,500"_s << u"30,40,500,500"_s << u"96"_s << u"10,20"_s;
    QTest::newRow("plain when sized missing") << u"-"_s << u"30,40,500,500"_s << u"96"_s << u"30,40"_s;
    QTest::newRow("missing ppi counts as equal") << u"10,20,500,500"_s << u"-"_s << u"-"_s << u"10,20"_s;
    // The position was stored at 120 pixels per inch and is asked for at 96, so it is dropped and
    // not scaled.
    QTest::newRow("other ppi: not used") << u"10,20,500,500"_s << u"-"_s << u"120"_s << u"none"_s;
    QTest::newRow("nothing stored") << u"-"_s << u"-"_s << u"96"_s << u"none"_s;
    // A left and a top could be read from "10,20", but a rectangle without all four edges is
    // refused as a whole.
    QTest::newRow("unreadable rectangle") << u"-"_s << u"10,20"_s << u"96"_s << u"none"_s;
  }
  void placementRestoreRules() {
    QFETCH(QString, sized);
    QFETCH(QString, plain);
    QFETCH(QString, ppi);
    QFETCH(QString, expected);
    test::MemoryRegistry registry;
    // A "-" leaves the value out of the registry altogether, which is a different case from a
    // value that is present but empty.
    if (sized != QLatin1String("-")) registry.values["NormPos(1024x768)"] = sized.toStdString();
    if (plain != QLatin1String("-")) registry.values["NormPos"] = plain.toStdString();
    if (ppi != QLatin1String("-")) registry.values["PixelsPerInch"] = ppi.toStdString();
    const auto position = RestorePlacement(registry, 1024, 768, 96);
    QCOMPARE(
        position ? QStringLiteral("%1,%2").arg(position->Left).arg(position->Top) : QStringLiteral("none"),
        expected);
  }

  // Two monitors side by side, the right one larger: where a frame of
  // 480 x 460 goes for a stored top left corner.
  void ontoScreen_data() {
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<QPoint>("placed");
    QTest::newRow("on the left monitor") << QPoint(140, 100) << QPoint(140, 100);
    // The bottom edge is at 500 + 460 = 960: within the right monitor's 1024, though it would be
    // too low for the left one's 768.
    QTest::newRow("on the right monitor") << QPoint(1500, 500) << QPoint(1500, 500);
    // 600 + 460 = 1060 goes past 1024, so the top moves up to 564 while the left edge stays.
    QTest::newRow("past the right monitor's bottom") << QPoint(1500, 600) << QPoint(1500, 1024 - 460);
    // The frame spans 900 to 1380, across the seam at 1024. Its bottom at 560 fits both monitors,
    // so it is left where it is and not pushed onto one of them.
    QTest::newRow("across the seam") << QPoint(900, 100) << QPoint(900, 100);
    // 2200 + 480 = 2680 goes past the desktop's right edge at 2304, so the left edge moves back to
    // 1824.
    QTest::newRow("reaching past the right edge") << QPoint(2200, 100) << QPoint(2304 - 480, 100);
    QTest::newRow("reaching past the left monitor's bottom") << QPoint(300, 400) << QPoint(300, 768 - 460);
    QTest::newRow("whole at the bottom right corner")
        << QPoint(2304 - 480, 1024 - 460) << QPoint(2304 - 480, 1024 - 460);
    QTest::newRow("right of both") << QPoint(3000, 100) << QPoint(2304 - 480, 100);
    // The corner lies on no monitor. The frame goes up onto the left one, above which it keeps its
    // column: 768 - 460 = 308.
    QTest::newRow("below the left monitor") << QPoint(100, 900) << QPoint(100, 768 - 460);
    QTest::newRow("title bar above the top") << QPoint(100, -5) << QPoint(100, 0);
    QTest::newRow("far up and left") << QPoint(-5000, -5000) << QPoint(0, 0);
  }
  void ontoScreen() {
    QFETCH(QPoint, stored);
    QFETCH(QPoint, placed);
    // Each monitor is left, top, width, height: the right one starts at 1024 and is 1280 wide,
    // hence the 2304 in the rows above.
    const std::vector<DesktopRect> screens{{0, 0, 1024, 768}, {1024, 0, 1280, 1024}};
    const StoredPosition result = OntoScreen(StoredPosition{stored.x(), stored.y()}, 480, 460, screens);
    QCOMPARE(QPoint(result.Left, result.Top), placed);
  }

  void pumpThrottles() {
    int processed = 0;
    EventPump pump([&] { ++processed; }, std::chrono::milliseconds(10));
    QVERIFY(pump.Pump());  // the first always runs
    // These calls fall inside the 10 ms interval that the first one started, so none of them may
    // run the handler.
    for (int i = 0; i < 1000; ++i) pump.Pump();
    QCOMPARE(processed, 1);
    // A little longer than the interval, so the next Pump() is due again.
    std::this_thread::sleep_for(std::chrono::milliseconds(12));
    QVERIFY(pump.Pump());
    QCOMPARE(processed, 2);
    // PumpNow() ignores the interval: it runs the handler although Pump() has only just done so.
    pump.PumpNow();
    QCOMPARE(processed, 3);
  }

  // The model keeps two counts: the rows written so far, seen through Rows(), and the rows
  // announced to the view, seen through rowCount(). Adding rows moves only the first until
  // Flush(); cutting the list down moves both at once.
  void resultRowsHeldBackUntilFlush() {
    ResultListModel model;
    QCOMPARE(model.rowCount(), 1);  // one empty row at creation
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.SetRowCount(1);
    model.SetCell(0, "");
    for (int i = 1; i <= 500; ++i) {
      // The count has to grow before the cell is written, since a cell beyond the last row is
      // ignored.
      model.SetRowCount(i);
      model.SetCell(i - 1, "rivi " + std::to_string(i));
    }
    QCOMPARE(model.Rows().size(), std::size_t{500});
    QCOMPARE(model.rowCount(), 1);
    // Row 0 was already shown before the loop, so its new text can be read without waiting for
    // Flush().
    QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("rivi 1"));
    model.Flush();
    // The 499 held-back rows arrive as one insertion, not as one signal per row.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(model.rowCount(), 500);
    QCOMPARE(model.data(model.index(499), Qt::DisplayRole).toString(), QStringLiteral("rivi 500"));
    model.SetCell(1, "x");  // a row written again, shorter and then longer
    QCOMPARE(model.Row(1), std::string_view("x"));
    model.SetCell(1, "pidempi rivi kuin ennen");
    QCOMPARE(model.Row(1), std::string_view("pidempi rivi kuin ennen"));
    // The neighbouring row is checked as well: a longer text in row 1 must not spill into row 2.
    QCOMPARE(model.Row(2), std::string_view("rivi 3"));
    model.SetCell(600, "beyond");  // ignored
    // Shrinking needs no Flush(): the view must not go on asking for rows that are gone.
    model.SetRowCount(1);
    QCOMPARE(model.rowCount(), 1);
    model.SetCell(0, "");  // the next run starts with one empty row
    QCOMPARE(model.Rows(), std::vector<std::string>{std::string()});
    QVERIFY(!(model.flags(model.index(0)) & Qt::ItemIsEditable));
  }

  // The heights agree with the font size in pixels, rounded, plus 3: 8 pt at 96 dpi is 8 * 96 / 72
  // = 10.67, so 11 + 3 = 14, and 10 pt at 120 dpi is 16.67, so 17 + 3 = 20.
  void rowHeight_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("height");
    QTest::newRow("8 pt at 96") << 8 << 96 << 14;
    QTest::newRow("12 pt at 96") << 12 << 96 << 19;
    QTest::newRow("10 pt at 120") << 10 << 120 << 20;
    QTest::newRow("0 pt") << 0 << 96 << 3;
  }
  void rowHeight() {
    QFETCH(int, size);
    QFETCH(int, dpi);
    QFETCH(int, height);
    QCOMPARE(RowHeightFor(size, dpi), height);
  }

  void dictionaryNameCase_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("message");
    QTest::newRow("same") << u"suomi.dic"_s << u"suomi.dic"_s << false;
    QTest::newRow("ASCII capitals fold") << u"suomi.dic"_s << u"SUOMI.DIC"_s << false;
    // Only A to Z are folded. The names are compared as Latin-1 bytes, where Ä and ä are different
    // bytes, so this counts as a new name.
    QTest::newRow("Ä against ä differs") << u"ä.dic"_s << u"Ä.dic"_s << true;
    QTest::newRow("cleared") << u"suomi.dic"_s << u""_s << true;
    QTest::newRow("other name") << u"suomi.dic"_s << u"sanat.dic"_s << true;
  }
  void dictionaryNameCase() {
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, message);
    Settings settings = DefaultSettings();
    settings.Sanasto = stored.toLatin1().toStdString();
    // Taking the values from the settings first leaves the dictionary name as the one thing that
    // can differ.
    AsetuksetValues values = ValuesFromSettings(settings);
    values.Sanasto = typed.toLatin1().toStdString();
    FakeScreen screen;
    int messages = 0;
    // The callback stands in for the message about a changed dictionary. A QVERIFY failing inside
    // it leaves only the lambda, but the test is still marked as failed.
    ApplySettings(values, settings, screen, [&] {
      ++messages;
      QVERIFY(screen.calls.empty());  // the message comes before the rest
    });
    QCOMPARE(messages, message ? 1 : 0);
    // When the names differ only in ASCII case, the stored spelling stays: typing "SUOMI.DIC"
    // leaves "suomi.dic" in the settings.
    QCOMPARE(QString::fromLatin1(settings.Sanasto.c_str()), message ? typed : stored);
  }

  void applySettingsOrder() {
    Settings settings = DefaultSettings();
    AsetuksetValues values{"suomi.dic", "DejaVu Sans", 11, "DejaVu Serif", 14, false, false};
    FakeScreen screen;
    ApplySettings(values, settings, screen, [] {});
    // The print font causes no call to the screen; it shows up only in the settings checked below.
    QCOMPARE(screen.calls, (std::vector<std::string>{"font DejaVu Sans 11", "hints off", "names off"}));
    QCOMPARE(settings.Font, std::string("DejaVu Sans"));
    QCOMPARE(settings.FontSize, 11);
    QCOMPARE(settings.PrintFont, std::string("DejaVu Serif"));
    QCOMPARE(settings.PrintFontSize, 14);
    // The setting is the opposite of the box, so an unchecked box gives true. ValuesFromSettings()
    // has to turn it round again for the comparison at the end to hold.
    QVERIFY(settings.Toista);  // the duplicates box unchecked
    QVERIFY(!settings.Vihjeet);
    QCOMPARE(ValuesFromSettings(settings), values);
  }

  // The name "&Selaa" keeps: bare in the program's folder (however the folder
  // is written), else the full path, which the next start can find.
  void dictionaryNameFor_data() {
    QTest::addColumn<QString>("file");    // under a fresh folder that holds "ohjelma/"
    QTest::addColumn<QString>("folder");  // the program's folder, under it too
    QTest::addColumn<bool>("bare");
    QTest::newRow("in the program's folder") << u"ohjelma/omat.dic"_s << u"ohjelma/"_s << true;
    QTest::newRow("folder without its separator") << u"ohjelma/omat.dic"_s << u"ohjelma"_s << true;
    QTest::newRow("folder through ..") << u"ohjelma/omat.dic"_s << u"muut/../ohjelma/"_s << true;
    QTest::newRow("another folder") << u"muut/omat.dic"_s << u"ohjelma/"_s << false;
    // Being somewhere below the program's folder is not enough: only a file directly in it gets
    // the bare name.
    QTest::newRow("a folder inside it") << u"ohjelma/sanat/omat.dic"_s << u"ohjelma/"_s << false;
  }
  void dictionaryNameFor() {
    QFETCH(QString, file);
    QFETCH(QString, folder);
    QFETCH(bool, bare);
    QTemporaryDir root;
    // mkpath() makes the parents too, so "ohjelma" comes along with "ohjelma/sanat". Both trees
    // must be there before the file is opened, since QFile creates no folders.
    for (const char* sub : {"ohjelma/sanat", "muut"})
      QVERIFY(QDir(root.path()).mkpath(QString::fromLatin1(sub)));
    const QString path = root.filePath(file);
    QFile dictionary(path);
    QVERIFY(dictionary.open(QIODevice::WriteOnly));
    dictionary.close();
    // The folder is given with the platform's separators and the file with Qt's forward slashes,
    // so the comparison has to cope with both spellings; a full path comes back in the platform's
    // form.
    const QString name = DictionaryNameFor(path, QDir::toNativeSeparators(root.filePath(folder)));
    QCOMPARE(name, bare ? u"omat.dic"_s : QDir::toNativeSeparators(path));
  }
};

// Starts a QCoreApplication only, so the tests run without a display; nothing here may create a
// widget or need a GUI application.
QTEST_GUILESS_MAIN(TestWindowLogic)
#include "test_window_logic.moc"
