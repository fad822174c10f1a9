#pragma once
// The count as the engine's façade calls it: how many lines the search
// (search.h) would give for the same candidates and limits.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "engine/search_sink.h"
#include "word_store.h"

namespace kl {

/// The number of anagrams RunSearch would produce with no result limit;
/// nullopt when `goOn` (asked about every kPumpInterval when not null) said no;
/// `progress`, when given, follows the first words.
std::optional<AnagramTotal> RunCount(const WordStore& candidates, std::string_view sourceLetters,
                                     const SearchLimits& limits, std::size_t memoLimit,
                                     const std::function<bool()>* goOn, CountProgress* progress = nullptr);

}  // namespace kl
