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

// Reads every value into its field at once; false at the first failure.
bool ReadAll(Settings& s, Registry& r) {
  auto text = [&r](const char* name, std::string& field) {
    auto v = r.ReadString(name);
    if (v) field = *v;
    return v.has_value();
  };
  auto integer = [&r](const char* name, std::int32_t& field) {
    auto v = r.ReadInteger(name);
    if (v) field = *v;
    return v.has_value();
  };
  auto flag = [&r](const char* name, bool& field) {
    auto v = r.ReadBool(name);
    if (v) field = *v;
    return v.has_value();
  };
  return text("Sanasto", s.Sanasto) && integer("Luodut", s.Luodut) &&
         integer("Kaynnistykset", s.Kaynnistykset) && text("Font", s.Font) &&
         integer("FontSize", s.FontSize) && text("PrintFont", s.PrintFont) &&
         integer("PrintFontSize", s.PrintFontSize) && flag("Toista", s.Toista) && flag("Vihjeet", s.Vihjeet);
}

SettingsSaveError Refused(const char* name, const Registry& r) {
  std::string reason = r.LastError();
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
  // "epäonnistui" in code page 1252, the program's character set.
  std::string message = std::string("Asetuksen \"") + name + "\" tallentaminen rekisteriin ep\xE4onnistui";
  if (!reason.empty()) message += ": " + reason;
  return {name, message};
}

}  // namespace

void LoadSettings(Settings& settings, Registry& registry) {
  registry.OpenKey(kSettingsKey, true);
  // The store is taken whole or not at all.
  if (!ReadAll(settings, registry)) settings = DefaultSettings();
  registry.CloseKey();
}

std::optional<SettingsSaveError> SaveSettings(const Settings& s, Registry& r) {
  r.OpenKey(kSettingsKey, true);
  std::optional<SettingsSaveError> error;
  auto text = [&](const char* name, const std::string& v) {
    if (!error && !r.WriteString(name, v)) error = Refused(name, r);
  };
  auto integer = [&](const char* name, std::int32_t v) {
    if (!error && !r.WriteInteger(name, v)) error = Refused(name, r);
  };
  auto flag = [&](const char* name, bool v) {
    if (!error && !r.WriteBool(name, v)) error = Refused(name, r);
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
  r.CloseKey();
  return error;
}

}  // namespace kl
