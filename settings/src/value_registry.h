#pragma once
// The read and write rules that both registry backends share. A backend only
// finds and stores values with their exact type and bytes; how a text or an
// integer is taken out of a stored value is decided here, once.

#include <string>

#include "settings/registry.h"

namespace kl::detail {

/// The stored form of a REG_DWORD: 4 bytes, least significant first.
RegistryValue DwordValue(std::int32_t number);
/// The number a stored value holds: a REG_DWORD of exactly 4 bytes; else nullopt.
std::optional<std::int32_t> DwordOf(const RegistryValue& value);

class ValueRegistry : public Registry {
public:
  std::optional<std::string> ReadString(const std::string& name) final;
  bool IsMissing(const std::string& name) final;
  std::optional<std::int32_t> ReadInteger(const std::string& name) final;
  bool WriteString(const std::string& name, const std::string& text) final;
  bool WriteInteger(const std::string& name, std::int32_t value) final;

protected:
  enum class Lookup { Found, Missing, Failed };
  /// Finds `name` in the open key; Failed when no key is open or the system refuses.
  virtual Lookup Find(const std::string& name, RegistryValue& value) = 0;
  /// Stores `value` under `name` in the open key; false when refused.
  virtual bool Store(const std::string& name, const RegistryValue& value) = 0;
};

}  // namespace kl::detail
