#pragma once
// The settings store: the user's settings and two running counters, kept from
// one start to the next in the registry key "\Software\KirjainLaari" under
// HKEY_CURRENT_USER (on Windows the real registry, elsewhere a registry file of
// our own, see registry.h). Standard C++ and the platform's own API only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kl {

class Registry;

/// The key of the settings and of the window position, from the root.
inline constexpr const char* kSettingsKey = "\\Software\\KirjainLaari";

/// `Statistics` and `Settings`, one record of nine values in stored order,
/// and the result order and the names switch stored after them.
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
  /// After the nine: the order of the result rows, 0 as found, 1 best first.
  /// Stored as the dword `Jarjestys`; a missing value, or any other, reads as 0.
  std::int32_t Jarjestys = 0;
  /// true: the bundled names list (nimet.dic) follows the dictionary's words.
  /// Stored as the dword `Nimet`; a missing value reads as false.
  bool Nimet = false;
  /// true: a word of an anagram may also be a compound (a first part from
  /// the dictionary's `.alku` list joined to a word). Stored as the dword
  /// `Yhdyssanat` once turned on; a missing value reads as false.
  bool Yhdyssanat = false;
  /// The four limits and the source text as the window last had them, so
  /// that the next start comes back to them: the dwords `MinPituus`,
  /// `MaxPituus`, `MinSanoja`, `MaxSanoja` and the string `Lahdeteksti`,
  /// each stored once it is other than its default (or already stored); a
  /// missing value reads as the default (2, 12, 1, 2 and "").
  std::int32_t MinPituus = 2;
  std::int32_t MaxPituus = 12;
  std::int32_t MinSanoja = 1;
  std::int32_t MaxSanoja = 2;
  std::string Lahdeteksti;

  friend bool operator==(const Settings&, const Settings&) = default;
};

/// The nine defaults: "suomi.dic", 0, 0, "MS Sans Serif", 8, "Arial", 12, false, true.
Settings DefaultSettings();

/// The two counters as this copy last read or stored them. A save given them
/// adds what this copy counted since to the counters stored by then, so that
/// two copies running at once lose neither's starts nor anagrams.
struct StoredCounters {
  std::int32_t Luodut = 0;
  std::int32_t Kaynnistykset = 0;
};

/// What loading found.
struct SettingsLoad {
  StoredCounters Counters;  ///< the counters as loaded, for the save
  /// For the user at start, in Finnish (code page 1252), naming the file: a
  /// store that exists but cannot be read, or damaged parts that were skipped
  /// and where the whole is kept. "" when the store read cleanly.
  std::string Problem;
};

/// A refused write: the value it stopped at and the text for the error box.
struct SettingsSaveError {
  std::string ValueName;  ///< e.g. "Sanasto"
  std::string Message;    ///< Finnish, names the value and the file; no trailing full stop needed
};

/// What a save does besides the nine values.
struct SaveOptions {
  /// Further values for the same key (the window's position), written in the
  /// same change of the store.
  std::function<void(Registry&)> Alongside;
  /// Called every few milliseconds while another program holds the store.
  std::function<void()> WhileWaiting;
};

/// Reads the nine values, and `Jarjestys`, `Nimet`, `Yhdyssanat`, the four
/// limits and `Lahdeteksti` after them (one table in settings.cpp drives both this and
/// SaveSettings). A value that cannot be read, or is missing, takes its
/// default and costs nothing else (a text stored empty stays empty); a store
/// that holds none of the nine's integer values (nothing usable was ever
/// stored, as at the first start) gives all nine defaults. Never fails.
SettingsLoad LoadSettings(Settings& settings, Registry& registry);

/// Writes the nine values in order, then those after them that are other
/// than their default or already stored, and `options.Alongside`'s, as one
/// change where the store can do so (the registry file: all or none); else in order
/// up to the first refused write. With `counted`, the counters stored are those
/// stored by then plus `settings`' minus `counted`, and `counted` becomes
/// `settings`' counters once stored; without, they are written as they are.
/// The key is closed in every case.
std::optional<SettingsSaveError> SaveSettings(const Settings& settings, Registry& registry,
                                              StoredCounters* counted = nullptr,
                                              const SaveOptions& options = {});

}  // namespace kl
