#pragma once
// The registry file that holds HKEY_CURRENT_USER where there is no Windows
// registry: a REGEDIT4 text in code page 1252, which regedit can import as it
// is. Every value keeps its exact type and bytes, and keys and values that the
// program does not know are carried through a rewrite unchanged.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/registry.h"

namespace kl {

/// One key of the file: its full path as written between the brackets
/// (e.g. "HKEY_CURRENT_USER\Software\KirjainLaari") and its values in file
/// order; the default value has the empty name ("@" in the file).
struct RegFileKey {
  std::string Path;
  std::vector<std::pair<std::string, RegistryValue>> Values;

  friend bool operator==(const RegFileKey&, const RegFileKey&) = default;
};

struct RegFile {
  std::vector<RegFileKey> Keys;

  /// Key and value names compare without regard to ASCII case, as in the registry.
  static bool SameName(std::string_view a, std::string_view b);
  /// The key `path`, compared without regard to ASCII case as the registry does; nullptr when missing.
  RegFileKey* FindKey(std::string_view path);
  /// The key `path`, added at the end when missing.
  RegFileKey& AddKey(std::string_view path);

  friend bool operator==(const RegFile&, const RegFile&) = default;
};

/// Reads a REGEDIT4 text (CR LF or LF line ends); nullopt when any line cannot be understood.
std::optional<RegFile> ParseRegFile(std::string_view text);

/// Writes `file` as regedit does: a "REGEDIT4" line, a blank line, and each key
/// followed by its values and a blank line, with CR LF line ends.
std::string FormatRegFile(const RegFile& file);

/// $XDG_CONFIG_HOME/KirjainLaari/registry.reg, or ~/.config/KirjainLaari/registry.reg
/// when the variable is unset, empty or not an absolute path.
std::filesystem::path DefaultRegistryFilePath();

#ifndef _WIN32
/// The registry kept in `file`. OpenKey reads the file; each write is a
/// read-modify-write under a lock (`file`.lock) that replaces the file
/// atomically before it returns, so values that another running copy stored
/// meanwhile are kept. An unparsable file reads as empty and is kept as
/// `file`.bak before a write replaces it.
std::unique_ptr<Registry> CreateFileRegistry(const std::filesystem::path& file);
#endif

}  // namespace kl
