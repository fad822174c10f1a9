// The commonness table from arbitrary bytes: the words and fields found are
// those of a plain reading of the format (lines ended by LF, a CR before it
// dropped; WORD TAB F TAB L TAB K with a word of 1 to 128 bytes, F and L of
// one or two digits up to 15, K one byte; the first line of a word kept), a
// word without a line is a rare ordinary word, and every kept byte is the
// table's own. The fast reading of the usual line must agree with it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "model.h"
#include "run/rank.h"

using kl::model::Check;

namespace {

bool Level(std::string_view field, std::uint8_t& out) {
  if (field.empty() || field.size() > 2) return false;
  int value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = static_cast<std::uint8_t>(value);
  return value <= 15;
}

std::map<std::string, kl::WordCommonness> Model(std::string_view bytes) {
  std::map<std::string, kl::WordCommonness> table;
  while (!bytes.empty()) {
    const std::size_t feed = bytes.find('\n');
    std::string_view line = bytes.substr(0, feed);
    bytes.remove_prefix(feed == std::string_view::npos ? bytes.size() : feed + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t tabs[3];
    std::size_t found = 0;
    for (std::size_t i = 0; i < line.size() && found < 3; ++i) {
      if (line[i] == '\t') tabs[found++] = i;
    }
    if (found < 3 || tabs[0] == 0 || tabs[0] > 128 || line.size() - tabs[2] != 2) continue;
    kl::WordCommonness info;
    if (!Level(line.substr(tabs[0] + 1, tabs[1] - tabs[0] - 1), info.Form)) continue;
    if (!Level(line.substr(tabs[1] + 1, tabs[2] - tabs[1] - 1), info.Base)) continue;
    info.Class = line[tabs[2] + 1];
    table.emplace(std::string(line.substr(0, tabs[0])), info);  // the first line of a word stays
  }
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto model = Model(bytes);
  kl::CommonnessTable table;
  table.LoadFromBytes(bytes);
  Check(table.Loaded(), "a table from memory is not loaded");
  Check(table.Size() == model.size(), "the table's words differ in number from the plain reading");
  for (const auto& [word, info] : model) {
    const kl::WordCommonness got = table.Find(word);
    Check(got.Form == info.Form && got.Base == info.Base && got.Class == info.Class,
          "a word's fields differ from the plain reading");
    // A word the table lacks reads as a rare ordinary word.
    const std::string longer = word + '\x01';
    if (model.count(longer) == 0) {
      const kl::WordCommonness none = table.Find(longer);
      Check(none.Form == 0 && none.Base == 0 && none.Class == 'n', "a word without a line is not rare");
    }
  }
  // A second table asked after the first, for the words the first lacks.
  kl::CommonnessTable again;
  again.LoadFromBytes(bytes);
  Check(again.Size() == table.Size(), "a second reading of the same bytes differs");
  return 0;
}
