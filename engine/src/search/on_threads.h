#pragma once
// The search on up to `threads` threads: each worker makes a searcher of
// its own (its pools, letter sets and covering memo) on the tables all share
// (the node graph, the pair table) and walks the first words it takes; this
// thread announces each first word, passes its lines on in order, and pumps
// (OnLevelEnd) at least every kPumpInterval, as the walk on one thread does at its
// level ends. A worker without the memory for its searcher takes no first
// word; with fewer than two threads started, or no memory for the shared
// tables, nothing done (the caller searches on one thread). When memory runs
// out in a worker (its lines waiting, its lists), every worker stops and the
// search goes on on one thread from the first word being passed on, as one
// thread goes on within the memory it has.
//
// The workers walk first words ahead into buffers (ordered_chunks.h; only
// counted when the sink takes no text, as their words' numbers when it takes
// those), and share what one learns that serves the others: the nodes
// (shared_graph.h), the covering test's memo (cover_memo.h) and the pair
// table.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/search_sink.h"
#include "search/handover.h"
#include "search/letter_groups.h"
#include "search/pool_layout.h"
#include "search/walk_core.h"
#include "word_store.h"

namespace kl::search {

/// How the search on threads ended.
struct ThreadsEnd {
  enum How { kNotRun, kDone, kOutOfMemory } how = kNotRun;
  std::int64_t results = 0;
  std::int32_t at = 0;     // out of memory: the first word being passed on,
  std::int64_t given = 0;  // and how many of its lines were
};

/// What the searchers of a search on several threads share.
template <std::size_t N>
struct SharedTables {
  /// `lanes`: the threads that may make the pair table together.
  SharedTables(const WordStore& candidates, const PoolLayout& layout, std::size_t lanes)
      : pools(candidates, layout), groups(pools), pairs(pools, groups, lanes) {}

  Pools<N> pools;
  LetterGroups<N> groups;
  PairsOnce<N> pairs;
};

/// The search from `start` on, after `resultsBefore` lines, on up to
/// `threads` threads (kNotRun: not started, the caller goes on alone).
template <std::size_t N>
ThreadsEnd SearchOnThreads(const WordStore& candidates, std::string_view source, const PoolLayout& layout,
                           const SearchLimits& limits, SearchSink& sink, std::size_t memoLimit,
                           unsigned threads, SharedTables<N>& tables, const Handover& start,
                           std::int64_t resultsBefore);

}  // namespace kl::search
