// Compounds are made once per run, before the search: each first part that
// fits the source is tried with each second word that fits what it leaves.
// Both lists are only the words that fit the source at all, so the work is
// their product, not the dictionary's size.

#include "compounds.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_set>

namespace kl {
namespace {

using Counts = std::array<std::int32_t, 256>;

bool TakeOut(Counts& counts, std::string_view word) {
  std::size_t taken = 0;
  while (taken < word.size() && --counts[static_cast<unsigned char>(word[taken])] >= 0) ++taken;
  if (taken == word.size()) return true;
  for (std::size_t k = 0; k <= taken; ++k) ++counts[static_cast<unsigned char>(word[k])];
  return false;
}

void PutBack(Counts& counts, std::string_view word) {
  for (char c : word) ++counts[static_cast<unsigned char>(c)];
}

// Letter counts packed one byte a letter of the source, eight to a 64-bit
// word, so that a word is tested against a pool in four steps: it fits when
// no byte of the pool's is below the word's, which the high bit of each byte
// of (pool | kHigh) - word says (counts below 128, no borrow between bytes).
// Usable for sources of at most 32 different letters, none 128 times.
using Packed = std::array<std::uint64_t, 4>;
constexpr std::uint64_t kHigh = 0x8080808080808080u;

class Packer {
public:
  explicit Packer(const Counts& source) {
    place_.fill(-1);
    int letters = 0;
    for (std::size_t c = 0; c < source.size(); ++c) {
      if (source[c] == 0) continue;
      if (letters == 32 || source[c] > 127) {
        usable_ = false;
        return;
      }
      place_[c] = letters++;
    }
  }
  bool Usable() const { return usable_; }
  /// The counts of a word whose letters are all the source's.
  Packed Of(std::string_view word) const {
    Packed packed{};
    for (char c : word) {
      const int at = place_[static_cast<unsigned char>(c)];
      packed[static_cast<std::size_t>(at >> 3)] += std::uint64_t{1} << ((at & 7) * 8);
    }
    return packed;
  }

private:
  std::array<int, 256> place_{};
  bool usable_ = true;
};

bool Fits(const Packed& word, const Packed& pool) {
  std::uint64_t all = kHigh;
  for (std::size_t j = 0; j < 4; ++j) all &= (pool[j] | kHigh) - word[j];
  return all == kHigh;
}

}  // namespace

std::int32_t AppendCompounds(const std::vector<std::string>& firstParts, const WordStore& seconds,
                             std::string_view source, std::int32_t minWordLength, std::int32_t maxWordLength,
                             WordStore& candidates, std::vector<std::uint8_t>& firstPartLengths) {
  const std::int64_t longest =
      std::min<std::int64_t>({maxWordLength, static_cast<std::int64_t>(source.size()),
                              static_cast<std::int64_t>(WordStore::kMaxLength)});
  firstPartLengths.resize(static_cast<std::size_t>(candidates.Count()), 0);
  if (longest < 2 * kLeastCompoundPart) return 0;
  Counts counts{};
  for (char c : source) ++counts[static_cast<unsigned char>(c)];

  // The second words by length, each length's in their order, so that a
  // first part meets only those that can make a length in the limits.
  const Packer packer(counts);
  struct Second {
    std::int32_t place;  // in `seconds`
    std::string_view word;
    Packed letters;  // when the packer is usable
  };
  std::vector<std::vector<Second>> byLength(static_cast<std::size_t>(longest) + 1);
  for (std::int32_t i = 0; i < seconds.Count(); ++i) {
    const std::string_view w = seconds.At(i);
    if (static_cast<std::int64_t>(w.size()) >= kLeastCompoundPart &&
        static_cast<std::int64_t>(w.size()) <= longest - kLeastCompoundPart)
      byLength[w.size()].push_back({i, w, packer.Usable() ? packer.Of(w) : Packed{}});
  }
  const Packed whole = packer.Usable() ? packer.Of(source) : Packed{};

  // Words already there, and joined forms already made: each form once. The
  // compounds go to a store of their own until the end, so that the views of
  // the candidates stay where they are.
  std::unordered_set<std::string_view> existing;
  existing.reserve(static_cast<std::size_t>(candidates.Count()));
  for (std::int32_t i = 0; i < candidates.Count(); ++i) existing.insert(candidates.At(i));
  std::unordered_set<std::string> made;
  WordStore compounds;
  std::vector<std::uint8_t> partLengths;

  // The compounds come in the order of a word list that held them after its
  // words: by first part, then by the second word's place.
  std::vector<Second> found;
  std::int32_t appended = 0;
  std::string joined;
  for (const std::string& part : firstParts) {
    const auto partLength = static_cast<std::int64_t>(part.size());
    if (partLength < kLeastCompoundPart || partLength > longest - kLeastCompoundPart) continue;
    if (!TakeOut(counts, part)) continue;
    found.clear();
    const std::int64_t shortest = std::max<std::int64_t>(kLeastCompoundPart, minWordLength - partLength);
    Packed rest{};
    if (packer.Usable()) {
      const Packed taken = packer.Of(part);
      for (std::size_t j = 0; j < 4; ++j) rest[j] = whole[j] - taken[j];
    }
    for (std::int64_t n = shortest; n <= longest - partLength; ++n) {
      for (const Second& second : byLength[static_cast<std::size_t>(n)]) {
        if (packer.Usable()) {
          if (!Fits(second.letters, rest)) continue;
        } else {
          if (!TakeOut(counts, second.word)) continue;
          PutBack(counts, second.word);
        }
        found.push_back(second);
      }
    }
    PutBack(counts, part);
    std::sort(found.begin(), found.end(), [](const Second& a, const Second& b) { return a.place < b.place; });
    for (const Second& m : found) {
      joined.assign(part);
      joined += m.word;
      if (existing.count(joined) != 0 || !made.insert(joined).second) continue;
      compounds.Append(joined);
      partLengths.push_back(static_cast<std::uint8_t>(part.size()));
      ++appended;
    }
  }
  candidates.Reserve(candidates.Size() + compounds.Size(),
                     static_cast<std::size_t>(candidates.Count()) + partLengths.size());
  for (std::int32_t i = 0; i < compounds.Count(); ++i) candidates.Append(compounds.At(i));
  firstPartLengths.insert(firstPartLengths.end(), partLengths.begin(), partLengths.end());
  return appended;
}

}  // namespace kl
