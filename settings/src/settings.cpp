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

// The limits of the window's last use, stored after the rest.
struct LastUse {
  const char* Name;
  std::int32_t Settings::*Field;
};
constexpr LastUse kLastUse[] = {{"MinPituus", &Settings::MinPituus},
                                {"MaxPituus", &Settings::MaxPituus},
                                {"MinSanoja", &Settings::MinSanoja},
                                {"MaxSanoja", &Settings::MaxSanoja}};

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
  // A missing text keeps its default, as one that cannot be read does; an
  // empty one stored (a name cleared in the settings dialog) is kept empty.
  auto text = [&registry](const char* name, std::string& field) {
    if (auto v = registry.ReadString(name); v && (!v->empty() || !registry.IsMissing(name))) field = *v;
  };
  auto integer = [&](const char* name, std::int32_t& field) {
    if (auto v = registry.ReadInteger(name)) {
      field = *v;
      anyNumber = true;
    }
  };
  auto flag = [&](const char* name, bool& field) {
    if (auto v = registry.ReadBool(name)) {
      field = *v;
      anyNumber = true;
    }
  };
  text("Sanasto", s.Sanasto);
  integer("Luodut", s.Luodut);
  integer("Kaynnistykset", s.Kaynnistykset);
  text("Font", s.Font);
  integer("FontSize", s.FontSize);
  text("PrintFont", s.PrintFont);
  integer("PrintFontSize", s.PrintFontSize);
  flag("Toista", s.Toista);
  flag("Vihjeet", s.Vihjeet);
  // Without any number there is no store to take the texts from either.
  if (!anyNumber) s = DefaultSettings();
  // The result order came after the nine: missing, or a value it never had, is the found order.
  if (auto v = registry.ReadInteger("Jarjestys")) s.Jarjestys = *v == 1 ? 1 : 0;
  // So did the names switch: missing, or not a number, is off.
  if (auto v = registry.ReadBool("Nimet")) s.Nimet = *v;
  // And the compounds switch, likewise.
  if (auto v = registry.ReadBool("Yhdyssanat")) s.Yhdyssanat = *v;
  // And what the window last had; each as far as it is there and a number.
  for (const LastUse& value : kLastUse)
    if (auto v = registry.ReadInteger(value.Name)) s.*value.Field = *v;
  if (auto v = registry.ReadString("Lahdeteksti")) s.Lahdeteksti = *v;
  SettingsLoad load{{s.Luodut, s.Kaynnistykset}, registry.ReadProblem()};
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
  auto text = [&](const char* name, const std::string& v) {
    if (!error && !r.WriteString(name, v)) error = Refused(name, r);
  };
  auto integer = [&](const char* name, std::int32_t v) {
    if (!error && !r.WriteInteger(name, v)) error = Refused(name, r);
  };
  auto counter = [&](const char* name, std::int32_t v, std::int32_t seen) {
    if (!counted) return integer(name, v);
    if (!error && !r.AddInteger(name, Minus(v, seen), seen)) error = Refused(name, r);
  };
  auto flag = [&](const char* name, bool v) {
    if (!error && !r.WriteBool(name, v)) error = Refused(name, r);
  };
  text("Sanasto", s.Sanasto);
  counter("Luodut", s.Luodut, counted ? counted->Luodut : 0);
  counter("Kaynnistykset", s.Kaynnistykset, counted ? counted->Kaynnistykset : 0);
  text("Font", s.Font);
  integer("FontSize", s.FontSize);
  text("PrintFont", s.PrintFont);
  integer("PrintFontSize", s.PrintFontSize);
  flag("Toista", s.Toista);
  flag("Vihjeet", s.Vihjeet);
  // The result order is stored once the user has chosen one other than the
  // found order, so that a store that never saw it keeps the nine values only.
  if (s.Jarjestys == 1 || r.ReadInteger("Jarjestys")) integer("Jarjestys", s.Jarjestys == 1 ? 1 : 0);
  if (s.Nimet || r.ReadBool("Nimet")) flag("Nimet", s.Nimet);
  if (s.Yhdyssanat || r.ReadBool("Yhdyssanat")) flag("Yhdyssanat", s.Yhdyssanat);
  // Likewise what the window last had: a store whose window kept its
  // defaults holds the values it held before.
  const Settings defaults;
  for (const LastUse& value : kLastUse)
    if (s.*value.Field != defaults.*value.Field || r.ReadInteger(value.Name))
      integer(value.Name, s.*value.Field);
  if (!s.Lahdeteksti.empty() || !r.IsMissing("Lahdeteksti")) text("Lahdeteksti", s.Lahdeteksti);
  if (!error && options.Alongside) options.Alongside(r);
  r.CloseKey();
  if (error) {
    r.CancelWrites();
    return error;
  }
  // All or none: when the change is refused, the first value is not stored either.
  if (!r.CommitWrites(options.WhileWaiting)) return Refused("Sanasto", r);
  if (counted) *counted = {s.Luodut, s.Kaynnistykset};
  return std::nullopt;
}

}  // namespace kl
