#pragma once
// The number of anagrams counted over the parts of the source's letters: for
// every sub-multiset of them (a part), how many sets or sequences of k
// candidates use up exactly its letters. A part is a number in mixed radix
// (each letter's count a digit), so a word's part is a fixed step and the
// parts a word can be added to are an odometer over what the source leaves
// beside it. The work is the sum over the candidates of the parts left
// beside each, times the words allowed, whatever the number of anagrams, so
// that billions are counted in the time of a few passes over a small table;
// where the parts are too many (long sources of many letters), the count by
// the search's nodes (count.cpp) is the better one, and this one declines.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/search_sink.h"

namespace kl::search {

/// The letters of a count: the source's count of each of its letters (at
/// most 255), and each candidate's counts of the same letters (`digits`, a
/// row per candidate, `source.size()` wide).
struct PartsOfLetters {
  std::vector<std::uint32_t> source;
  std::vector<std::uint8_t> digits;
};

/// Whether counting over the parts takes at most `memoryEntries` counts of
/// memory and about `workLimit` steps.
bool CountByPartsFits(const PartsOfLetters& letters, std::int32_t minWords, std::int32_t maxWords,
                      std::size_t memoryEntries, std::uint64_t workLimit);

/// The anagrams of `minWords` to `maxWords` candidates, each set once (or,
/// with `orderings`, each sequence), that use up the source's letters; no
/// value when `goOn` (asked about every kPumpInterval, if given) says no.
std::optional<AnagramTotal> CountByParts(const PartsOfLetters& letters, std::int32_t minWords,
                                         std::int32_t maxWords, bool orderings,
                                         const std::function<bool()>* goOn);

}  // namespace kl::search
