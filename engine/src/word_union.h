#pragma once
// Putting a second word list after the dictionary: the words of the second
// that the dictionary lacks, in their own order, so that the dictionary's
// words keep their places (and the found order of their anagrams) and a
// word in both lists is used once.

#include <optional>

#include "word_store.h"

namespace kl {

class PreparedDictionary;

/// Appends to `appended` each word of `extra`, in `extra`'s order, that is
/// neither in the dictionary (`loaded`, or `prepared` when it is not null)
/// nor already in `appended`, nor earlier in `extra`; at most as many as keep
/// the stores' count within a signed 32-bit number. Returns how many were
/// appended, or nullopt (nothing appended) when a part of `prepared` it read
/// is damaged. Throws std::bad_alloc when memory runs out (`appended` then
/// holds some of them).
std::optional<std::int32_t> AppendNewWords(const WordStore& loaded, PreparedDictionary* prepared,
                                           std::int32_t dictionaryCount, const WordStore& extra,
                                           WordStore& appended);

}  // namespace kl
