// The words of a second list that the loaded ones lack. The second list is
// the small one (the bundled names, 15,675 words, beside a dictionary of more
// than a million), so its words go into a hash set and every loaded word is
// looked up in it. Most loaded words are no name at all: a bit set keyed by a
// word's length and three of its bytes turns them away without hashing the
// whole word.

#include "word_union.h"

#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kl {
namespace {

class QuickFilter {
public:
  void Add(std::string_view w) { bits_[Key(w) >> 6] |= std::uint64_t{1} << (Key(w) & 63); }
  bool MayHold(std::string_view w) const { return (bits_[Key(w) >> 6] >> (Key(w) & 63)) & 1; }

private:
  static constexpr int kBits = 20;
  static std::uint32_t Key(std::string_view w) {
    // Words are never empty (a line of 1 to 128 characters).
    const auto byte = [&w](std::size_t i) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(w[i]));
    };
    const std::uint32_t k = static_cast<std::uint32_t>(w.size()) * 0x9E3779B1u ^ byte(0) * 0x85EBCA77u ^
                            byte(w.size() / 2) * 0xC2B2AE3Du ^ byte(w.size() - 1) * 0x27D4EB2Fu;
    return (k ^ (k >> 15)) >> (32 - kBits);
  }
  std::vector<std::uint64_t> bits_ = std::vector<std::uint64_t>(std::size_t{1} << (kBits - 6));
};

}  // namespace

std::int32_t AppendNewWords(const WordStore& loaded, const WordStore& extra, WordStore& appended) {
  // The second list's words, each once; the loaded words and those appended
  // before are then taken out of the set, and what is left is new.
  std::unordered_set<std::string_view> fresh;
  fresh.reserve(static_cast<std::size_t>(extra.Count()));
  QuickFilter filter;
  for (std::int32_t i = 0; i < extra.Count(); ++i) {
    if (fresh.insert(extra.At(i)).second) filter.Add(extra.At(i));
  }
  for (const WordStore* store : {&loaded, static_cast<const WordStore*>(&appended)}) {
    for (std::int32_t i = 0; i < store->Count() && !fresh.empty(); ++i) {
      const std::string_view w = store->At(i);
      if (filter.MayHold(w)) fresh.erase(w);
    }
  }
  const std::int64_t room =
      std::int64_t{std::numeric_limits<std::int32_t>::max()} - loaded.Count() - appended.Count();
  std::int32_t added = 0;
  for (std::int32_t i = 0; i < extra.Count() && added < room; ++i) {
    // Erased as it is taken: a later copy in the same list is not new.
    if (fresh.erase(extra.At(i)) == 0) continue;
    appended.Append(extra.At(i));
    ++added;
  }
  return added;
}

}  // namespace kl
