// The settings store against the platform's own registry backend: the same
// table runs over the registry file here and over the Windows registry under Wine.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "settings/registry.h"
#include "settings/settings.h"
#include "settings_fixture.h"
#include "test_store.h"

namespace kl {
namespace {

using Values = std::vector<std::pair<std::string, RegistryValue>>;

RegistryValue Text(const std::string& text, std::uint32_t type = kRegSz) {
  RegistryValue v{type, std::vector<std::uint8_t>(text.begin(), text.end())};
  v.Data.push_back(0);
  return v;
}

RegistryValue Dword(std::uint32_t n) {
  return {kRegDword,
          {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
           static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)}};
}

// The nine values as the store writes them for `s`, and the result order and
// the names switch when they are not what a missing value means.
Values Stored(const Settings& s) {
  Values values{{"Sanasto", Text(s.Sanasto)},
                {"Luodut", Dword(static_cast<std::uint32_t>(s.Luodut))},
                {"Kaynnistykset", Dword(static_cast<std::uint32_t>(s.Kaynnistykset))},
                {"Font", Text(s.Font)},
                {"FontSize", Dword(static_cast<std::uint32_t>(s.FontSize))},
                {"PrintFont", Text(s.PrintFont)},
                {"PrintFontSize", Dword(static_cast<std::uint32_t>(s.PrintFontSize))},
                {"Toista", Dword(s.Toista ? 1 : 0)},
                {"Vihjeet", Dword(s.Vihjeet ? 1 : 0)}};
  if (s.Jarjestys != 0) values.emplace_back("Jarjestys", Dword(static_cast<std::uint32_t>(s.Jarjestys)));
  if (s.Nimet) values.emplace_back("Nimet", Dword(1));
  if (s.Yhdyssanat) values.emplace_back("Yhdyssanat", Dword(1));
  return values;
}

Settings Full() {
  return test::NonDefaultSettings();
}

// What the window's position store keeps in the same key.
const Values kPosition = {
    {"FormVersion", Text("0")},
    {"Flags", Text("0")},
    {"ShowCmd", Text("1")},
    {"PixelsPerInch", Text("96")},
    {"MinMaxPos", Text("-1,-1,-1,-1")},
    {"MinMaxPos(1920x1080)", Text("-1,-1,-1,-1")},
    {"NormPos", Text("140,100,625,570")},
    {"NormPos(1920x1080)", Text("140,100,625,570")},
    {"Visible", Text("0")},
};

Values With(Values values, const std::string& name, std::optional<RegistryValue> value) {
  std::erase_if(values, [&](const auto& v) { return v.first == name; });
  if (value) values.emplace_back(name, *value);
  return values;
}

Settings Changed(Settings s, const std::function<void(Settings&)>& change) {
  change(s);
  return s;
}

struct StoreCase {
  const char* name;
  bool keyExists;   ///< false: the key is not there at all
  bool unopenable;  ///< the key can be neither opened nor created
  Values stored;    ///< the values in the key before loading (with the position values)
  Settings loaded;  ///< what LoadSettings gives; a save stores it as the nine values of Stored()
};

std::ostream& operator<<(std::ostream& os, const StoreCase& c) {
  return os << c.name;
}

const Settings kDefaults = DefaultSettings();
const Values kFull = Stored(Full());

// Full() with one change.
Settings FullWith(const std::function<void(Settings&)>& change) {
  return Changed(Full(), change);
}

std::vector<StoreCase> Cases() {
  const Settings d = kDefaults;
  return {
      {"FirstStartNoKey", false, false, {}, kDefaults},
      {"EmptyKey", true, false, {}, kDefaults},
      {"OnlyTextsStoredGiveAllDefaults",
       true,
       false,
       {{"Sanasto", Text("omat.dic")}, {"Font", Text("Arial")}},
       kDefaults},
      {"CompleteStoreReadBackExactly", true, false, kFull, Full()},
      {"NonZeroFlagsReadTrueAndSaveAsOne", true, false,
       With(With(kFull, "Toista", Dword(7)), "Vihjeet", Dword(0x80000000u)),
       FullWith([](Settings& s) { s.Vihjeet = true; })},
      // A value that cannot be read costs only itself.
      {"FontSizeMissing", true, false, With(kFull, "FontSize", std::nullopt),
       FullWith([&](Settings& s) { s.FontSize = d.FontSize; })},
      {"ToistaMissing", true, false, With(kFull, "Toista", std::nullopt),
       FullWith([&](Settings& s) { s.Toista = d.Toista; })},
      {"FontSizeAsText", true, false, With(kFull, "FontSize", Text("10")),
       FullWith([&](Settings& s) { s.FontSize = d.FontSize; })},
      {"LuodutAsBinary", true, false, With(kFull, "Luodut", RegistryValue{kRegBinary, {1, 0, 0, 0}}),
       FullWith([&](Settings& s) { s.Luodut = d.Luodut; })},
      {"VihjeetAsQword", true, false,
       With(kFull, "Vihjeet", RegistryValue{kRegQword, {1, 0, 0, 0, 0, 0, 0, 0}}),
       FullWith([&](Settings& s) { s.Vihjeet = d.Vihjeet; })},
      {"KaynnistyksetDwordOfTwoBytes", true, false,
       With(kFull, "Kaynnistykset", RegistryValue{kRegDword, {5, 0}}),
       FullWith([&](Settings& s) { s.Kaynnistykset = d.Kaynnistykset; })},
      {"PrintFontSizeBigEndianDword", true, false,
       With(kFull, "PrintFontSize", RegistryValue{kRegDwordBigEndian, {0, 0, 0, 12}}),
       FullWith([&](Settings& s) { s.PrintFontSize = d.PrintFontSize; })},
      {"SanastoAsDwordTakesItsDefault", true, false, With(kFull, "Sanasto", Dword(1)),
       FullWith([&](Settings& s) { s.Sanasto = d.Sanasto; })},
      // A missing text takes its default as well; one stored empty stays empty.
      {"SanastoMissingTakesItsDefault", true, false, With(kFull, "Sanasto", std::nullopt),
       FullWith([&](Settings& s) { s.Sanasto = d.Sanasto; })},
      {"SanastoStoredEmptyStaysEmpty", true, false, With(kFull, "Sanasto", Text("")),
       FullWith([](Settings& s) { s.Sanasto.clear(); })},
      {"FontAndPrintFontMissingTakeTheirDefaults", true, false,
       With(With(kFull, "Font", std::nullopt), "PrintFont", std::nullopt), FullWith([&](Settings& s) {
         s.Font = d.Font;
         s.PrintFont = d.PrintFont;
       })},
      {"SanastoExpandSzTakenLiterally", true, false,
       With(kFull, "Sanasto", Text("%APPDATA%\\suomi.dic", kRegExpandSz)),
       FullWith([](Settings& s) { s.Sanasto = "%APPDATA%\\suomi.dic"; })},
      {"SanastoWithoutDataReadsEmpty", true, false, With(kFull, "Sanasto", RegistryValue{kRegBinary, {}}),
       FullWith([](Settings& s) { s.Sanasto.clear(); })},
      {"SanastoEndsAtFirstZeroByte", true, false,
       With(kFull, "Sanasto", RegistryValue{kRegSz, {'a', '.', 'd', 0, 'x', 0}}),
       FullWith([](Settings& s) { s.Sanasto = "a.d"; })},
      // The result order, stored after the nine: a store of an older version has none.
      {"JarjestysBestReadBack", true, false, With(kFull, "Jarjestys", Dword(1)),
       FullWith([](Settings& s) { s.Jarjestys = 1; })},
      {"JarjestysMissingReadsFound", true, false, With(kFull, "Jarjestys", std::nullopt), Full()},
      {"JarjestysUnknownValueReadsFound", true, false, With(kFull, "Jarjestys", Dword(2)), Full()},
      {"JarjestysAsTextReadsFound", true, false, With(kFull, "Jarjestys", Text("1")), Full()},
      // So is the names switch: missing, or not a number, is off.
      {"NimetOnReadBack", true, false, With(kFull, "Nimet", Dword(1)),
       FullWith([](Settings& s) { s.Nimet = true; })},
      {"NimetAnyNonZeroIsOnSavedAsOne", true, false, With(kFull, "Nimet", Dword(7)),
       FullWith([](Settings& s) { s.Nimet = true; })},
      {"NimetMissingReadsOff", true, false, With(kFull, "Nimet", std::nullopt), Full()},
      {"NimetAsTextReadsOff", true, false, With(kFull, "Nimet", Text("1")), Full()},
      {"NimetWithoutTheNineStillRead", true, false, Values{{"Nimet", Dword(1)}},
       Changed(kDefaults, [](Settings& s) { s.Nimet = true; })},
      // And the compounds switch, the same way.
      {"YhdyssanatOnReadBack", true, false, With(kFull, "Yhdyssanat", Dword(1)),
       FullWith([](Settings& s) { s.Yhdyssanat = true; })},
      {"YhdyssanatMissingReadsOff", true, false, With(kFull, "Yhdyssanat", std::nullopt), Full()},
      {"YhdyssanatAsTextReadsOff", true, false, With(kFull, "Yhdyssanat", Text("1")), Full()},
      {"KeyCannotBeOpened", false, true, {}, kDefaults},
  };
}

class SettingsStore : public ::testing::TestWithParam<StoreCase> {
protected:
  test::TestStore store_;
};

TEST_P(SettingsStore, LoadAndSave) {
  const StoreCase& c = GetParam();
  if (c.unopenable) store_.MakeUnopenable();
  const Values position = c.keyExists ? kPosition : Values{};
  if (c.keyExists) {
    store_.Put(c.stored);
    store_.Put(position);
  }

  auto registry = store_.Open();
  Settings loaded;
  const SettingsLoad load = LoadSettings(loaded, *registry);
  EXPECT_EQ(loaded, c.loaded);
  EXPECT_EQ(load.Counters.Luodut, c.loaded.Luodut);
  EXPECT_EQ(load.Counters.Kaynnistykset, c.loaded.Kaynnistykset);
  EXPECT_EQ(load.Problem, "") << "a well-formed store is no problem, whatever its values";

  auto error = SaveSettings(loaded, *registry);
  auto check = store_.Open();
  if (c.unopenable) {
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->ValueName, "Sanasto");
    EXPECT_NE(error->Message.find("\"Sanasto\""), std::string::npos) << error->Message;
    EXPECT_NE(error->Message.find(": "), std::string::npos) << "the system's reason: " << error->Message;
    EXPECT_NE(error->Message.find(store_.Where()), std::string::npos) << "where: " << error->Message;
    EXPECT_FALSE(check->OpenKey(kSettingsKey, false)) << "nothing may be written";
    return;
  }
  ASSERT_FALSE(error.has_value()) << error->Message;

  for (const auto& values : {Stored(c.loaded), position}) {
    for (const auto& [name, value] : values) {
      auto stored = store_.Get(name);
      ASSERT_TRUE(stored.has_value()) << name;
      EXPECT_EQ(stored->Type, value.Type) << name;
      EXPECT_EQ(stored->Data, value.Data) << name;
    }
  }

  // What was saved is what the next start reads, an empty name included.
  Settings again;
  LoadSettings(again, *store_.Open());
  EXPECT_EQ(again, loaded);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsStore, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The values after the nine are stored once chosen: a store that never had
// them keeps the nine values only, and a choice changed back is stored as such.
struct ExtraValueCase {
  const char* name;
  std::function<void(Settings&, bool)> choose;  // true: the value other than a missing one's
  std::function<bool(const Settings&)> chosen;
  RegistryValue on = Dword(1);  // as stored when chosen, and when changed back
  RegistryValue off = Dword(0);
};

void PrintTo(const ExtraValueCase& c, std::ostream* os) {
  *os << c.name;
}

class ExtraValue : public ::testing::TestWithParam<ExtraValueCase> {};

TEST_P(ExtraValue, StoredOnceChosenAndBack) {
  const ExtraValueCase& c = GetParam();
  test::TestStore store;
  Settings s = Full();
  ASSERT_FALSE(SaveSettings(s, *store.Open()).has_value());
  EXPECT_FALSE(store.Get(c.name).has_value());
  c.choose(s, true);
  ASSERT_FALSE(SaveSettings(s, *store.Open()).has_value());
  ASSERT_TRUE(store.Get(c.name).has_value());
  EXPECT_EQ(store.Get(c.name)->Type, c.on.Type);
  EXPECT_EQ(store.Get(c.name)->Data, c.on.Data);
  Settings chosen;
  LoadSettings(chosen, *store.Open());
  EXPECT_TRUE(c.chosen(chosen));
  c.choose(s, false);
  ASSERT_FALSE(SaveSettings(s, *store.Open()).has_value());
  ASSERT_TRUE(store.Get(c.name).has_value());
  EXPECT_EQ(store.Get(c.name)->Data, c.off.Data);
  Settings again;
  LoadSettings(again, *store.Open());
  EXPECT_FALSE(c.chosen(again));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtraValue,
    ::testing::Values(
        ExtraValueCase{"Jarjestys", [](Settings& s, bool on) { s.Jarjestys = on ? 1 : 0; },
                       [](const Settings& s) { return s.Jarjestys != 0; }},
        ExtraValueCase{"Nimet", [](Settings& s, bool on) { s.Nimet = on; },
                       [](const Settings& s) { return s.Nimet; }},
        ExtraValueCase{"Yhdyssanat", [](Settings& s, bool on) { s.Yhdyssanat = on; },
                       [](const Settings& s) { return s.Yhdyssanat; }},
        // The window's last limits and words: each back to its default when missing.
        ExtraValueCase{"MinPituus", [](Settings& s, bool on) { s.MinPituus = on ? 5 : 2; },
                       [](const Settings& s) { return s.MinPituus == 5; }, Dword(5), Dword(2)},
        ExtraValueCase{"MaxPituus", [](Settings& s, bool on) { s.MaxPituus = on ? 20 : 12; },
                       [](const Settings& s) { return s.MaxPituus == 20; }, Dword(20), Dword(12)},
        ExtraValueCase{"MinSanoja", [](Settings& s, bool on) { s.MinSanoja = on ? 2 : 1; },
                       [](const Settings& s) { return s.MinSanoja == 2; }, Dword(2), Dword(1)},
        ExtraValueCase{"MaxSanoja", [](Settings& s, bool on) { s.MaxSanoja = on ? 4 : 2; },
                       [](const Settings& s) { return s.MaxSanoja == 4; }, Dword(4), Dword(2)},
        ExtraValueCase{"Lahdeteksti",
                       [](Settings& s, bool on) { s.Lahdeteksti = on ? "p\xE4\xE4ll\xE4" : ""; },
                       [](const Settings& s) { return s.Lahdeteksti == "p\xE4\xE4ll\xE4"; },
                       Text("p\xE4\xE4ll\xE4"), Text("")}),
    [](const auto& info) { return std::string(info.param.name); });

// A registry that refuses one value and records what reaches it.
class RefusingRegistry final : public Registry {
public:
  explicit RefusingRegistry(std::string refuse) : refuse_(std::move(refuse)) {}
  bool OpenKey(const std::string&, bool) override { return open_ = true; }
  std::optional<std::string> ReadString(const std::string&) override { return std::nullopt; }
  bool IsMissing(const std::string&) override { return false; }
  std::optional<std::int32_t> ReadInteger(const std::string&) override { return std::nullopt; }
  bool WriteString(const std::string& name, const std::string&) override { return Write(name); }
  bool WriteInteger(const std::string& name, std::int32_t) override { return Write(name); }
  void CloseKey() override { open_ = false; }
  std::string LastError() const override { return "Access is denied."; }

  std::vector<std::string> written;
  bool open_ = false;

private:
  bool Write(const std::string& name) {
    if (name == refuse_) return false;
    written.push_back(name);
    return true;
  }
  std::string refuse_;
};

TEST(SaveSettings, StopsAtTheFirstRefusedWriteAndClosesTheKey) {
  RefusingRegistry registry("FontSize");
  auto error = SaveSettings(Full(), registry);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->ValueName, "FontSize");
  EXPECT_EQ(error->Message,
            "Asetuksen \"FontSize\" tallentaminen rekisteriin ep\xE4onnistui: Access is denied");
  EXPECT_EQ(registry.written, (std::vector<std::string>{"Sanasto", "Luodut", "Kaynnistykset", "Font"}));
  EXPECT_FALSE(registry.open_);
}

// Two copies on one store: what the other copy stored meanwhile stays, and
// this copy's counts are added to it, once.
TEST(SaveSettings, AddsWhatThisCopyCountedToTheCountersStoredByThen) {
  test::TestStore store;
  store.Put(Stored(Full()));
  auto registry = store.Open();
  Settings mine;
  StoredCounters counted = LoadSettings(mine, *registry).Counters;
  mine.Kaynnistykset += 1;
  mine.Luodut += 78;
  mine.Font = "Mine";
  // The other copy, started at the same time, closed first: one start, 4 anagrams.
  store.Put({{"Luodut", Dword(123456 + 4)}, {"Kaynnistykset", Dword(42 + 1)}, {"Font", Text("Other")}});

  ASSERT_FALSE(SaveSettings(mine, *registry, &counted).has_value());
  EXPECT_EQ(store.Get("Luodut"), Dword(123456 + 4 + 78));
  EXPECT_EQ(store.Get("Kaynnistykset"), Dword(42 + 2));
  EXPECT_EQ(store.Get("Font"), Text("Mine")) << "the other settings: the last writer wins";
  EXPECT_EQ(counted.Luodut, mine.Luodut);

  // Saved again (a log-off query, then the close): nothing is counted twice.
  mine.Luodut += 1;
  ASSERT_FALSE(SaveSettings(mine, *registry, &counted).has_value());
  EXPECT_EQ(store.Get("Luodut"), Dword(123456 + 4 + 78 + 1));
  EXPECT_EQ(store.Get("Kaynnistykset"), Dword(42 + 2));

  // A refused save leaves the counters to count at the next try.
  RefusingRegistry refusing("Font");
  const StoredCounters before = counted;
  mine.Luodut += 5;
  ASSERT_TRUE(SaveSettings(mine, refusing, &counted).has_value());
  EXPECT_EQ(counted.Luodut, before.Luodut);
}

}  // namespace
}  // namespace kl
