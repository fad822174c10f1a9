#pragma once
// The registry layer: just the operations the settings store and the window's
// position store rely on, over HKEY_CURRENT_USER. On Windows it is the real
// registry; elsewhere a REGEDIT4 file that keeps the same keys, value names
// and types. Texts are code page 1252 bytes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kl {

/// The registry's value types that the program meets, with the system's numbers.
enum RegistryType : std::uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegExpandSz = 2,
  kRegBinary = 3,
  kRegDword = 4,
  kRegDwordBigEndian = 5,
  kRegMultiSz = 7,
  kRegQword = 11,
};

/// One stored value exactly as the registry holds it: its type and its bytes
/// (a REG_SZ with its terminating zero byte, a REG_DWORD least significant byte first).
struct RegistryValue {
  std::uint32_t Type = kRegNone;
  std::vector<std::uint8_t> Data;

  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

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

  /// The value `name` of the open key as stored, or nullopt when it is missing
  /// or cannot be read. For checks and repairs that need the exact type.
  virtual std::optional<RegistryValue> ReadValue(const std::string& /*name*/) { return std::nullopt; }
  /// Stores `value` under `name` with its type and bytes as given; false when refused.
  virtual bool WriteValue(const std::string& /*name*/, const RegistryValue& /*value*/) { return false; }
  /// The system's reason for the last refused operation, or "" when it gave none.
  /// Code page 1252 bytes.
  virtual std::string LastError() const { return {}; }
};

/// The current user's registry on this platform.
std::unique_ptr<Registry> CreateUserRegistry();

}  // namespace kl
