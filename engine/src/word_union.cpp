// The words of a second list that the loaded ones lack. The second list is
// the small one (the bundled names, 15,675 words, beside a dictionary of more
// than a million), so its words go into a hash set and every loaded word is
// looked up in it. Most loaded words are no name at all: a bit set of a cheap
// hash of the word turns them away before the set is asked. A prepared
// dictionary is asked for each of the list's words instead, reading only the
// group of that word's letters.

#include "word_union.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "dictionary_cache.h"

namespace kl {
namespace {

// A bit per hash of a word's length and its first and last eight bytes (all
// of a word of up to 16): about one word in a hundred that is not in the set
// gets past it.
class QuickFilter {
public:
  void Add(std::string_view w) {
    const std::uint32_t k = Key(w);
    bits_[k >> 6] |= std::uint64_t{1} << (k & 63);
  }
  bool MayHold(std::string_view w) const {
    const std::uint32_t k = Key(w);
    return (bits_[k >> 6] >> (k & 63)) & 1;
  }

private:
  static constexpr int kBits = 21;
  static std::uint32_t Key(std::string_view w) {
    const char* p = w.data();
    const std::size_t n = w.size();
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    // Loads that overlap in the middle, never past the word's end.
    if (n >= 8) {
      std::memcpy(&head, p, 8);
      std::memcpy(&tail, p + n - 8, 8);
    } else if (n >= 4) {
      std::uint32_t a = 0;
      std::uint32_t b = 0;
      std::memcpy(&a, p, 4);
      std::memcpy(&b, p + n - 4, 4);
      head = a;
      tail = b;
    } else if (n > 0) {
      head = static_cast<unsigned char>(p[0]) |
             static_cast<unsigned>(static_cast<unsigned char>(p[n / 2])) << 8 |
             static_cast<unsigned>(static_cast<unsigned char>(p[n - 1])) << 16;
    }
    std::uint64_t h = (head * 0x9E3779B97F4A7C15u) ^ (tail * 0xC2B2AE3D27D4EB4Fu) ^ (n * 0x165667B19E3779F9u);
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93u;
    return static_cast<std::uint32_t>(h >> (64 - kBits));
  }
  std::vector<std::uint64_t> bits_ = std::vector<std::uint64_t>(std::size_t{1} << (kBits - 6));
};

}  // namespace

std::optional<std::int32_t> AppendNewWords(const WordStore& loaded, PreparedDictionary* prepared,
                                           std::int32_t dictionaryCount, const WordStore& extra,
                                           WordStore& appended) {
  // The second list's words, each once; the dictionary's words and those
  // appended before are then taken out of the set, and what is left is new.
  std::unordered_set<std::string_view> fresh;
  fresh.reserve(static_cast<std::size_t>(extra.Count()));
  QuickFilter filter;
  for (std::int32_t i = 0; i < extra.Count(); ++i) {
    const std::string_view w = extra.At(i);
    if (fresh.insert(w).second) filter.Add(w);
  }
  if (prepared != nullptr) {
    // The groups of all the words' letters read together, nearby ones at once.
    const std::vector<std::string_view> asked(fresh.begin(), fresh.end());
    const auto in = prepared->ContainsEach(asked);
    if (!in) return std::nullopt;
    for (std::size_t i = 0; i < asked.size(); ++i) {
      if ((*in)[i] != 0) fresh.erase(asked[i]);
    }
  }
  for (const WordStore* store : {&loaded, static_cast<const WordStore*>(&appended)}) {
    for (std::int32_t i = 0; i < store->Count(); ++i) {
      const std::string_view w = store->At(i);
      if (filter.MayHold(w)) fresh.erase(w);
    }
  }
  const std::int64_t room =
      std::int64_t{std::numeric_limits<std::int32_t>::max()} - dictionaryCount - appended.Count();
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
