#pragma once
// The registry file that holds HKEY_CURRENT_USER where there is no Windows
// registry: a REGEDIT4 text in code page 1252, which regedit can import as it
// is. Every value keeps its exact type and bytes, and keys and values that the
// program does not know are carried through a rewrite unchanged.

#include <chrono>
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

/// What a reading of a REGEDIT4 text had to skip.
struct RegFileDamage {
  bool Unknown = false;   ///< not a REGEDIT4 text at all: nothing could be read
  std::size_t Lines = 0;  ///< lines that could not be understood, each skipped on its own
  /// Key path and value name of the skipped value lines whose name could be read.
  std::vector<std::pair<std::string, std::string>> Values;

  bool Any() const { return Unknown || Lines > 0; }
};

/// A text read as far as it can be: every line that can be understood, and what was not.
struct RegFileReading {
  RegFile File;
  RegFileDamage Damage;
  bool Blank = false;  ///< nothing but blank lines, or no text at all
};

/// Reads a REGEDIT4 text (CR LF or LF line ends): a line that cannot be
/// understood costs only itself (a key line that cannot be read, the values
/// below it too).
RegFileReading ReadRegFile(std::string_view text);

/// Reads a REGEDIT4 text whole; nullopt when any line cannot be understood
/// (or there is no text).
std::optional<RegFile> ParseRegFile(std::string_view text);

/// Writes `file` as regedit does: a "REGEDIT4" line, a blank line, and each key
/// followed by its values and a blank line, with CR LF line ends.
std::string FormatRegFile(const RegFile& file);

/// $XDG_CONFIG_HOME/KirjainLaari/registry.reg, or ~/.config/KirjainLaari/registry.reg
/// when the variable is unset, empty or not an absolute path.
std::filesystem::path DefaultRegistryFilePath();

#ifndef _WIN32
/// How the registry file waits for another program that holds its lock.
struct FileRegistryOptions {
  /// How long a save waits for the lock before it is refused (a copy that is
  /// stopped or hung must not hang this one).
  std::chrono::milliseconds LockWait{5000};
};

/// The registry kept in `file`. Values are read from the file as it was when
/// the key was opened; a write, or a set of writes gathered by BeginWrites, is
/// one read-modify-write under a lock (`file`.lock) that replaces the file
/// atomically, so values that another running copy stored meanwhile are kept.
/// When `file` is a symbolic link, its target is replaced and the link kept.
/// A damaged file is read as far as it can be (ReadProblem tells of it) and
/// kept whole as `file`.bak; a file that cannot be read is never replaced.
std::unique_ptr<Registry> CreateFileRegistry(const std::filesystem::path& file,
                                             FileRegistryOptions options = {});
#endif

}  // namespace kl
