/*
 * Turns a stored value's type and bytes into text or a 32-bit number and back, over the backend's
 * Find and Store. Nothing is kept between calls: each read looks the value up afresh.
 */
#include "value_registry.h"

#include <algorithm>

namespace kl::detail {

// Missing and stored-empty both give an empty string, so a caller needs IsMissing to tell them
// apart; nullopt means a failed lookup or a non-text type.
std::optional<std::string> ValueRegistry::ReadString(const std::string& name) {
  RegistryValue value;
  switch (Find(name, value)) {
    case Lookup::Failed:
      return std::nullopt;
    case Lookup::Missing:
      return std::string();
    case Lookup::Found:
      break;
  }
  // A value without data reads empty whatever its type, as the system's
  // registry class does: it asks for the size first and reads nothing at 0.
  if (value.Data.empty()) return std::string();
  if (value.Type != kRegSz && value.Type != kRegExpandSz) return std::nullopt;
  // Data without a zero byte is taken whole; "ab\0c" reads as "ab".
  auto end = std::find(value.Data.begin(), value.Data.end(), std::uint8_t{0});
  return std::string(value.Data.begin(), end);
}

// A failed lookup answers false, as a found value does.
bool ValueRegistry::IsMissing(const std::string& name) {
  RegistryValue value;
  return Find(name, value) == Lookup::Missing;
}

RegistryValue DwordValue(std::int32_t number) {
  auto bits = static_cast<std::uint32_t>(number);
  return {kRegDword,
          {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
           static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)}};
}

std::optional<std::int32_t> DwordOf(const RegistryValue& value) {
  // Anything but four bytes would leave part of the number undefined.
  if (value.Type != kRegDword || value.Data.size() != 4) return std::nullopt;
  // Widened before shifting: a byte promotes to signed int, which a top byte of 0x80 or more would
  // overflow.
  std::uint32_t bits = std::uint32_t{value.Data[0]} | std::uint32_t{value.Data[1]} << 8 |
                       std::uint32_t{value.Data[2]} << 16 | std::uint32_t{value.Data[3]} << 24;
  return static_cast<std::int32_t>(bits);
}

std::optional<std::int32_t> ValueRegistry::ReadInteger(const std::string& name) {
  RegistryValue value;
  if (Find(name, value) != Lookup::Found) return std::nullopt;
  return DwordOf(value);
}

bool ValueRegistry::WriteString(const std::string& name, const std::string& text) {
  RegistryValue value{kRegSz, std::vector<std::uint8_t>(text.begin(), text.end())};
  // The terminator is part of the data, so an empty text is stored as one byte.
  value.Data.push_back(0);
  return Store(name, value);
}

bool ValueRegistry::WriteInteger(const std::string& name, std::int32_t number) {
  return Store(name, DwordValue(number));
}

}  // namespace kl::detail
