#pragma once
// Compound words as candidates: a first part joined to a word of the list,
// written together, taken as one more word of the run. The search then
// treats them as any other candidate, so that listing, counting, the threads,
// the limits and the removal of repeated orderings hold for them unchanged
// and the anagrams are exactly those of a word list that held every joined
// form.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "word_store.h"

namespace kl {

/// Appends to `candidates` every first part of `firstParts` (in its order)
/// joined to every word of `seconds` (in theirs), where both parts are at
/// least kLeastCompoundPart letters long, the joined form fits `source` and
/// its length is in [minWordLength, maxWordLength], and it is not a
/// candidate already nor joined before (a form made twice is one word). The
/// first part's length of each appended word goes to `firstPartLengths`
/// (which then has one entry per candidate, 0 for those there before).
/// Returns how many were appended.
std::int32_t AppendCompounds(const std::vector<std::string>& firstParts, const WordStore& seconds,
                             std::string_view source, std::int32_t minWordLength, std::int32_t maxWordLength,
                             WordStore& candidates, std::vector<std::uint8_t>& firstPartLengths);

/// The shortest part of a compound.
inline constexpr std::int32_t kLeastCompoundPart = 2;

}  // namespace kl
