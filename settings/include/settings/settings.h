#pragma once
// The settings store: the user's settings and two running counters, kept from
// one start to the next in the registry key "\Software\KirjainLaari" under
// HKEY_CURRENT_USER (on Windows the real registry, elsewhere a registry file of
// our own, see registry.h). Standard C++ and the platform's own API only.

#include <cstdint>
#include <optional>
#include <string>

namespace kl {

class Registry;

/// The key of the settings and of the window position, from the root.
inline constexpr const char* kSettingsKey = "\\Software\\KirjainLaari";

/// `Statistics` and `Settings`, one record of nine values in stored order.
/// Texts are code page 1252 bytes.
struct Settings {
  std::int32_t Luodut = 0;         ///< anagrams created by all runs
  std::int32_t Kaynnistykset = 0;  ///< program starts
  std::string Sanasto;             ///< dictionary file name, relative to the program's folder
  std::string Font;                ///< font of the result list
  std::int32_t FontSize = 0;
  std::string PrintFont;  ///< font of the printout
  std::int32_t PrintFontSize = 0;
  bool Toista = false;   ///< true: every ordering of the same words is listed
  bool Vihjeet = false;  ///< true: the main window shows hints

  friend bool operator==(const Settings&, const Settings&) = default;
};

/// The nine defaults: "suomi.dic", 0, 0, "MS Sans Serif", 8, "Arial", 12, false, true.
Settings DefaultSettings();

/// A refused write: the value it stopped at and the text for the error box.
struct SettingsSaveError {
  std::string ValueName;  ///< e.g. "Sanasto"
  std::string Message;    ///< Finnish, names the value; no trailing full stop needed
};

/// Reads the nine values in order; the first failure gives all nine defaults.
/// Never fails, never reports.
void LoadSettings(Settings& settings, Registry& registry);

/// Writes the nine values in order and stops at the first refused write.
/// The key is closed in every case.
std::optional<SettingsSaveError> SaveSettings(const Settings& settings, Registry& registry);

}  // namespace kl
