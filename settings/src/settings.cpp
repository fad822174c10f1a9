#include "settings/settings.h"

#include "settings/registry.h"

namespace kl {

Settings DefaultSettings() {
  Settings s;
  s.Sanasto = "suomi.dic";
  s.Luodut = 0;
  s.Kaynnistykset = 0;
  s.Font = "MS Sans Serif";
  s.FontSize = 8;
  s.PrintFont = "Arial";
  s.PrintFontSize = 12;
  s.Toista = false;
  s.Vihjeet = true;
  return s;
}

namespace {

// When a value is written. The nine of the first record are written at every
// save; the values that came after them are written once they are other than
// their default, or once the store holds them, so that a store that never saw
// one keeps the values it held before.
enum class Written { Always, OnceChanged };

// One stored value: its name in the store, when it is written, and the member
// it is read into and written from (one of the three).
struct StoredValue {
  const char* Name = nullptr;
  Written When = Written::Always;
  std::string Settings::*Text = nullptr;
  std::int32_t Settings::*Integer = nullptr;
  bool Settings::*Flag = nullptr;
  /// With Integer: a running counter, added to what the store holds by then
  /// when a save is given what was counted (StoredCounters).
  std::int32_t StoredCounters::*Counter = nullptr;
  /// With Integer: any value other than 1 reads, and is written, as 0.
  bool OneOrZero = false;
};

// Every stored value, in stored order: this table alone drives both the load
// and the save, so that a new value is one row.
constexpr StoredValue kStoredValues[] = {
    {.Name = "Sanasto", .Text = &Settings::Sanasto},
    {.Name = "Luodut", .Integer = &Settings::Luodut, .Counter = &StoredCounters::Luodut},
    {.Name = "Kaynnistykset", .Integer = &Settings::Kaynnistykset, .Counter = &StoredCounters::Kaynnistykset},
    {.Name = "Font", .Text = &Settings::Font},
    {.Name = "FontSize", .Integer = &Settings::FontSize},
    {.Name = "PrintFont", .Text = &Settings::PrintFont},
    {.Name = "PrintFontSize", .Integer = &Settings::PrintFontSize},
    {.Name = "Toista", .Flag = &Settings::Toista},
    {.Name = "Vihjeet", .Flag = &Settings::Vihjeet},
    // After the nine: the result order (missing, or a value it never had, is
    // the found order), the names and compounds switches, and what the window
    // last had.
    {.Name = "Jarjestys", .When = Written::OnceChanged, .Integer = &Settings::Jarjestys, .OneOrZero = true},
    {.Name = "Nimet", .When = Written::OnceChanged, .Flag = &Settings::Nimet},
    {.Name = "Yhdyssanat", .When = Written::OnceChanged, .Flag = &Settings::Yhdyssanat},
    {.Name = "MinPituus", .When = Written::OnceChanged, .Integer = &Settings::MinPituus},
    {.Name = "MaxPituus", .When = Written::OnceChanged, .Integer = &Settings::MaxPituus},
    {.Name = "MinSanoja", .When = Written::OnceChanged, .Integer = &Settings::MinSanoja},
    {.Name = "MaxSanoja", .When = Written::OnceChanged, .Integer = &Settings::MaxSanoja},
    {.Name = "Lahdeteksti", .When = Written::OnceChanged, .Text = &Settings::Lahdeteksti},
};

std::int32_t IntegerOf(const StoredValue& value, const Settings& s) {
  const std::int32_t v = s.*value.Integer;
  return value.OneOrZero ? (v == 1 ? 1 : 0) : v;
}

// Whether the value in `s` is other than its default.
bool Changed(const StoredValue& value, const Settings& s) {
  const Settings defaults = DefaultSettings();
  if (value.Text) return s.*value.Text != defaults.*value.Text;
  if (value.Integer) return IntegerOf(value, s) != IntegerOf(value, defaults);
  return s.*value.Flag != defaults.*value.Flag;
}

// Whether the store holds the value, in a form it can be read in.
bool Stored(const StoredValue& value, Registry& r) {
  if (value.Text) return !r.IsMissing(value.Name);
  return r.ReadInteger(value.Name).has_value();
}

// Reads one value into `s`; true when it is a number that was read.
bool Read(const StoredValue& value, Registry& registry, Settings& s) {
  if (value.Text) {
    // A missing text keeps its default, as one that cannot be read does; an
    // empty one stored (a name cleared in the settings dialog) is kept empty.
    if (auto v = registry.ReadString(value.Name); v && (!v->empty() || !registry.IsMissing(value.Name)))
      s.*value.Text = *v;
    return false;
  }
  const auto v = registry.ReadInteger(value.Name);
  if (!v) return false;
  if (value.Integer) {
    s.*value.Integer = value.OneOrZero ? (*v == 1 ? 1 : 0) : *v;
  } else {
    s.*value.Flag = *v != 0;
  }
  return true;
}

StoredCounters CountersOf(const Settings& s) {
  StoredCounters counters;
  for (const StoredValue& value : kStoredValues)
    if (value.Counter) counters.*value.Counter = s.*value.Integer;
  return counters;
}

SettingsSaveError Refused(const char* name, const Registry& r) {
  std::string reason = r.LastError();
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
  // "epäonnistui" in code page 1252, the program's character set.
  std::string message = std::string("Asetuksen \"") + name + "\" tallentaminen rekisteriin ep\xE4onnistui";
  if (!reason.empty()) message += ": " + reason;
  return {name, message};
}

std::int32_t Minus(std::int32_t a, std::int32_t b) {
  // The counters wrap as 32-bit registers do; so does what was counted since.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

SettingsLoad LoadSettings(Settings& settings, Registry& registry) {
  registry.OpenKey(kSettingsKey, true);
  Settings s = DefaultSettings();
  bool anyNumber = false;
  for (const StoredValue& value : kStoredValues)
    if (value.When == Written::Always && Read(value, registry, s)) anyNumber = true;
  // Without any number of the nine there is no store to take the texts from either.
  if (!anyNumber) s = DefaultSettings();
  // The values after them, each as far as it is there and readable.
  for (const StoredValue& value : kStoredValues)
    if (value.When == Written::OnceChanged) Read(value, registry, s);
  SettingsLoad load{CountersOf(s), registry.ReadProblem()};
  registry.CloseKey();
  settings = s;
  return load;
}

std::optional<SettingsSaveError> SaveSettings(const Settings& settings, Registry& r, StoredCounters* counted,
                                              const SaveOptions& options) {
  // A copy: the events handled while the store is busy may change the record,
  // and what is stored must be what `counted` is set to.
  const Settings s = settings;
  r.BeginWrites();
  r.OpenKey(kSettingsKey, true);
  std::optional<SettingsSaveError> error;
  for (const StoredValue& value : kStoredValues) {
    if (value.When == Written::OnceChanged && !Changed(value, s) && !Stored(value, r)) continue;
    if (error) continue;
    bool written = false;
    if (value.Text) {
      written = r.WriteString(value.Name, s.*value.Text);
    } else if (value.Counter && counted) {
      const std::int32_t seen = counted->*value.Counter;
      written = r.AddInteger(value.Name, Minus(s.*value.Integer, seen), seen);
    } else if (value.Integer) {
      written = r.WriteInteger(value.Name, IntegerOf(value, s));
    } else {
      written = r.WriteBool(value.Name, s.*value.Flag);
    }
    if (!written) error = Refused(value.Name, r);
  }
  if (!error && options.Alongside) options.Alongside(r);
  r.CloseKey();
  if (error) {
    r.CancelWrites();
    return error;
  }
  // All or none: when the change is refused, the first value is not stored either.
  if (!r.CommitWrites(options.WhileWaiting)) return Refused(kStoredValues[0].Name, r);
  if (counted) *counted = CountersOf(s);
  return std::nullopt;
}

}  // namespace kl
