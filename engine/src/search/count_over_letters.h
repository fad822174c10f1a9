#pragma once
// The count over the letters left (count_by_letters.h) as the count's entry
// point (count.cpp) asks for it: whether it applies, on one thread or on
// several. Its own unit so that the letters' driver on threads is compiled
// and read apart from the count by the nodes.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "engine/search_sink.h"
#include "search/pool_layout.h"
#include "word_store.h"

namespace kl::search {

// The count over the letters left (count_by_letters.h): its total, or no
// total when `goOn` said no; nothing when it does not apply or ran past its
// memory (on threads, on one thread first with all of it).
template <std::size_t N>
std::optional<std::optional<AnagramTotal>> CountOverLetters(const WordStore& candidates,
                                                            std::string_view source, const PoolLayout& layout,
                                                            const SearchLimits& limits, std::size_t memoLimit,
                                                            const std::function<bool()>* goOn,
                                                            CountProgress* progress);

}  // namespace kl::search
