/*
 * Implements Registry over a std::map whose contents and switches are public, so that a test can
 * prepare and inspect them directly. Opening and closing only set a flag, which reads and writes
 * do not consult.
 */
#pragma once
// A registry kept in memory for tests of the position store: one key, values
// with their types, and a switch that refuses every write.

#include <map>
#include <string>
#include <variant>

#include "settings/registry.h"

namespace kl::test {

class MemoryRegistry final : public Registry {
public:
  using Value = std::variant<std::string, std::int32_t>;
  std::map<std::string, Value> values;
  bool refuseWrites = false;
  bool open = false;

  bool OpenKey(const std::string&, bool) override {
    open = true;
    return true;
  }
  std::optional<std::string> ReadString(const std::string& name) override {
    auto it = values.find(name);
    // A missing value reads as an empty string and a number as nullopt, while ReadInteger answers
    // nullopt to both a missing value and a string. Only IsMissing tells a missing value from a
    // stored empty string.
    if (it == values.end()) return std::string();
    if (auto* text = std::get_if<std::string>(&it->second)) return *text;
    return std::nullopt;
  }
  bool IsMissing(const std::string& name) override { return !values.contains(name); }
  std::optional<std::int32_t> ReadInteger(const std::string& name) override {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    if (auto* number = std::get_if<std::int32_t>(&it->second)) return *number;
    return std::nullopt;
  }
  bool WriteString(const std::string& name, const std::string& text) override {
    if (refuseWrites) return false;
    // Overwriting replaces the type too: text written over a number makes the value a string.
    values[name] = text;
    return true;
  }
  bool WriteInteger(const std::string& name, std::int32_t value) override {
    if (refuseWrites) return false;
    values[name] = value;
    return true;
  }
  void CloseKey() override { open = false; }

  // The placeholders let one string comparison cover a missing value, a number and a text.
  std::string Text(const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end()) return "<missing>";
    if (auto* text = std::get_if<std::string>(&it->second)) return *text;
    return "<dword>";
  }
};

}  // namespace kl::test
