#pragma once
// The search as the engine's façade calls it: the candidates selected from
// the source, the limits, the sink and the search memory.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/search_sink.h"
#include "word_store.h"

namespace kl {

/// The search over `candidates`, the words selected from `sourceLetters`.
std::int64_t RunSearch(const WordStore& candidates, std::string_view sourceLetters,
                       const SearchLimits& limits, SearchSink& sink, std::size_t memoLimit);

}  // namespace kl
