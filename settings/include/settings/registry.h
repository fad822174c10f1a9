#pragma once
// The registry layer: just the operations the settings store and the window's
// position store rely on, over HKEY_CURRENT_USER. On Windows it is the real
// registry; elsewhere a REGEDIT4 file that keeps the same keys, value names
// and types. Texts are code page 1252 bytes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kl {

class Registry {
public:
  virtual ~Registry() = default;

  /// Opens the key `path` (from the root, e.g. kSettingsKey) for reading and
  /// writing, creating it first when `create` is set and it is missing.
  /// When it fails, every later read fails (or reads empty) and every write fails.
  virtual bool OpenKey(const std::string& path, bool create) = 0;
  /// A missing value, or one without data, reads "" (success). REG_SZ and
  /// REG_EXPAND_SZ (taken literally) give the text up to the first zero byte;
  /// any other type is a failure (nullopt).
  virtual std::optional<std::string> ReadString(const std::string& name) = 0;
  /// The value must exist, be a REG_DWORD and hold at most 4 bytes; else nullopt.
  virtual std::optional<std::int32_t> ReadInteger(const std::string& name) = 0;
  /// ReadInteger(name) != 0.
  std::optional<bool> ReadBool(const std::string& name) {
    auto value = ReadInteger(name);
    if (!value) return std::nullopt;
    return *value != 0;
  }
  /// Stores a REG_SZ; false when the write is refused.
  virtual bool WriteString(const std::string& name, const std::string& text) = 0;
  /// Stores a REG_DWORD; false when the write is refused.
  virtual bool WriteInteger(const std::string& name, std::int32_t value) = 0;
  /// WriteInteger(name, 1 or 0).
  bool WriteBool(const std::string& name, bool value) { return WriteInteger(name, value ? 1 : 0); }
  /// Closes the key; safe to call when nothing is open.
  virtual void CloseKey() = 0;
};

/// The current user's registry on this platform.
std::unique_ptr<Registry> CreateUserRegistry();

}  // namespace kl
