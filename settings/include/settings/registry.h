#pragma once
// The registry layer: just the operations the settings store and the window's
// position store rely on, over HKEY_CURRENT_USER. On Windows it is the real
// registry; elsewhere a REGEDIT4 file that keeps the same keys, value names
// and types. Texts are code page 1252 bytes.

#include <cstdint>
#include <functional>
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
  /// True when the open key holds no value named `name`: a value of any type
  /// or size, or one on a damaged line, is there. So a missing text can be
  /// told from an empty one.
  virtual bool IsMissing(const std::string& name) = 0;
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

  /// Adds `delta` to the integer stored under `name` (or to `unreadable` when
  /// none can be read) and stores the sum as a REG_DWORD, wrapping as a 32-bit
  /// register does; false when refused. Among gathered writes (BeginWrites) the
  /// sum is taken from the value stored when they are stored, so that what
  /// another running copy counted meanwhile is kept.
  virtual bool AddInteger(const std::string& name, std::int32_t delta, std::int32_t unreadable) {
    const auto now = static_cast<std::uint32_t>(ReadInteger(name).value_or(unreadable));
    return WriteInteger(name, static_cast<std::int32_t>(now + static_cast<std::uint32_t>(delta)));
  }

  /// Gathers the writes that follow, over any openings of keys, into one change
  /// that CommitWrites stores whole or not at all. Pairs nest; only the
  /// outermost stores. Where every write is stored at once (the Windows
  /// registry) these three do nothing.
  virtual void BeginWrites() {}
  /// Stores the gathered writes; false, with LastError, when refused, and then
  /// none of them is stored. `whileWaiting` is called every few milliseconds
  /// while another program holds the store.
  virtual bool CommitWrites(const std::function<void()>& /*whileWaiting*/) { return true; }
  /// Drops the gathered writes.
  virtual void CancelWrites() {}

  /// What reading the open key's store met that the user should be told, in
  /// Finnish (code page 1252): a store that exists but cannot be read, or
  /// damaged parts that were skipped. "" when it read cleanly.
  virtual std::string ReadProblem() { return {}; }

  /// The system's reason for the last refused operation, or "" when it gave none.
  /// Code page 1252 bytes.
  virtual std::string LastError() const { return {}; }
};

/// The current user's registry on this platform.
std::unique_ptr<Registry> CreateUserRegistry();

}  // namespace kl
