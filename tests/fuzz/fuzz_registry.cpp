// The registry file's text form. Two directions, chosen by the first byte:
// - any text that parses writes back to a text that parses to the same keys
//   and values, and writing is stable; any text at all reads, as far as it
//   can be read, to keys and values that write back whole, and a text that
//   parses whole reads the same with no damage;
// - any keys and values the program can store (value names without a line
//   break, any type, any bytes) survive writing and parsing unchanged.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model.h"
#include "settings/registry_file.h"

using kl::model::Check;

namespace {

// Reads pieces off the front of the input.
class Reader {
public:
  explicit Reader(std::string_view data) : data_(data) {}
  bool Empty() const { return data_.empty(); }
  std::uint8_t Byte() {
    if (data_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(data_.front());
    data_.remove_prefix(1);
    return b;
  }
  std::string Text(std::size_t maxLength) {
    const std::size_t length = std::min<std::size_t>(Byte() % (maxLength + 1), data_.size());
    std::string out(data_.substr(0, length));
    data_.remove_prefix(length);
    return out;
  }

private:
  std::string_view data_;
};

void ParseFirst(std::string_view text) {
  const kl::RegFileReading reading = kl::ReadRegFile(text);
  const auto readBack = kl::ParseRegFile(kl::FormatRegFile(reading.File));
  Check(readBack.has_value() && *readBack == reading.File,
        "what a damaged text gave does not write back whole");
  const auto parsed = kl::ParseRegFile(text);
  Check(parsed.has_value() == (!reading.Damage.Any() && !reading.Blank), "reading and parsing disagree");
  if (!parsed) return;
  Check(*parsed == reading.File, "reading and parsing give other keys or values");
  const std::string written = kl::FormatRegFile(*parsed);
  const auto again = kl::ParseRegFile(written);
  Check(again.has_value(), "a written registry file does not parse");
  Check(*again == *parsed, "parse, write, parse gives other keys or values");
  Check(kl::FormatRegFile(*again) == written, "writing is not stable");
}

void StructureFirst(std::string_view data) {
  Reader in(data);
  kl::RegFile file;
  auto& key = file.AddKey("HKEY_CURRENT_USER\\Software\\KirjainLaari");
  while (!in.Empty()) {
    std::string name = in.Text(24);
    if (name.find_first_of("\r\n") != std::string::npos) continue;  // refused by the store
    kl::RegistryValue value;
    const auto kind = in.Byte();
    value.Type = kind < 128 ? kind % 8 : static_cast<std::uint32_t>(in.Byte()) << 8 | in.Byte();
    const std::string bytes = in.Text(100);
    value.Data.assign(bytes.begin(), bytes.end());
    bool replaced = false;
    for (auto& [n, v] : key.Values) {
      if (kl::RegFile::SameName(n, name)) v = value, replaced = true;
    }
    if (!replaced) key.Values.emplace_back(name, value);
  }
  const std::string written = kl::FormatRegFile(file);
  const auto parsed = kl::ParseRegFile(written);
  Check(parsed.has_value(), "a written registry file does not parse");
  Check(*parsed == file, "stored values do not survive writing and parsing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    StructureFirst(rest);
  } else {
    ParseFirst(rest);
  }
  return 0;
}
