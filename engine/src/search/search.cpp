// The search's entry: on one thread, or first on this thread alone and then
// on several (on_threads.h) from where it stopped, back on one thread where
// the threads cannot go on. Each thread's walk is a searcher (searcher.h).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <new>
#include <thread>

#include "search/cover_memo.h"
#include "search/handover.h"
#include "search/node_graph.h"
#include "search/on_threads.h"
#include "search/pool_layout.h"
#include "search/search.h"
#include "search/searcher.h"
#include "search/walk_core.h"

namespace kl {
namespace {

using search::Handover;
using search::NodeGraph;
using search::PairsOnce;
using search::PoolLayout;
using search::Pools;
using search::Searcher;
using search::SharedTables;
using search::ThreadsEnd;

template <std::size_t N>
std::int64_t SearchWith(const WordStore& candidates, std::string_view source, const PoolLayout& layout,
                        const SearchLimits& limits, SearchSink& sink, std::size_t memoLimit) {
  const unsigned threads = search::ThreadsOf(limits);
  const auto oneThread = [&](PairsOnce<N>* pairs = nullptr) {
    return std::make_unique<Searcher<N>>(
        candidates, source, layout, limits, sink, memoLimit,
        [](const Pools<N>& pools) { return NodeGraph<N>(pools); },
        [&](const Pools<N>& pools) {
          return search::LocalCoverMemo<N>(pools, search::CoverMemoEntries(memoLimit));
        },
        pairs);
  };
  if (threads <= 1 || candidates.Count() <= 1) return oneThread()->Run();
  const auto makeTables = [&] {
    std::unique_ptr<SharedTables<N>> made;
    try {
      made = std::make_unique<SharedTables<N>>(candidates, layout, std::size_t{threads});
    } catch (const std::bad_alloc&) {
    }
    return made;
  };
  // Where the pair table serves, the threads share it with the walk alone
  // before them, which makes it at its time as one thread does (without it
  // the walk alone would be far slower than one thread).
  std::unique_ptr<SharedTables<N>> tables;
  if (limits.OneThreadMs > 0 && !limits.KeepOrderings &&
      std::min(static_cast<std::int64_t>(limits.MaxWords), static_cast<std::int64_t>(source.size())) >= 4 &&
      limits.MinWords <= limits.MaxWords)
    tables = makeTables();
  // On this thread alone first: most searches end before threads would pay.
  Handover start{0, std::nullopt};
  std::int64_t results = 0;
  if (limits.OneThreadMs > 0) {
    const auto alone = oneThread(tables ? &tables->pairs : nullptr);
    if (tables) alone->MakesSharedPairs(threads - 1);
    start = alone->RunFor(std::chrono::milliseconds(limits.OneThreadMs));
    results = alone->Results();
    if (start.from < 0) return results;
  }
  // Where the threads cannot go on, this thread does.
  const auto aloneFromStart = [&](PairsOnce<N>* pairs = nullptr) {
    return start.given ? oneThread(pairs)->ResumeAt(start.from, results, *start.given)
                       : oneThread(pairs)->ContinueAt(start.from, results);
  };
  // (The single searcher's memory is given back by now, and then the threads'.)
  if (!tables) tables = makeTables();
  if (!tables) return aloneFromStart();
  SharedTables<N>* t = tables.get();
  const ThreadsEnd end = search::SearchOnThreads<N>(candidates, source, layout, limits, sink, memoLimit,
                                                    threads, *t, start, results);
  if (end.how == ThreadsEnd::kDone) return end.results;
  if (end.how == ThreadsEnd::kOutOfMemory) {
    tables.reset();  // (all the memory there is, for the one thread)
    return oneThread()->ResumeAt(end.at, end.results, end.given);
  }
  return aloneFromStart(&t->pairs);
}

}  // namespace

std::int64_t RunSearch(const WordStore& candidates, std::string_view source, const SearchLimits& limits,
                       SearchSink& sink, std::size_t memoLimit) {
  const PoolLayout layout(source);
  switch (layout.words) {
    case 1:
      return SearchWith<1>(candidates, source, layout, limits, sink, memoLimit);
    case 2:
      return SearchWith<2>(candidates, source, layout, limits, sink, memoLimit);
    case 3:
      return SearchWith<3>(candidates, source, layout, limits, sink, memoLimit);
    case 4:
      return SearchWith<4>(candidates, source, layout, limits, sink, memoLimit);
    default:
      return SearchWith<0>(candidates, source, layout, limits, sink, memoLimit);
  }
}

}  // namespace kl
