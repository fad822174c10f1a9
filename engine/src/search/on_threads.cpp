#include "search/on_threads.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <new>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "search/cover_memo.h"
#include "search/ordered_chunks.h"
#include "search/searcher.h"
#include "search/shared_graph.h"

namespace kl::search {

// A worker starts only with room for its stack, its searcher, and its lists
// and lines to grow.
constexpr std::size_t kWorkerRoom = std::size_t{96} << 20;

template <std::size_t N>
ThreadsEnd SearchOnThreads(const WordStore& candidates, std::string_view source, const PoolLayout& layout,
                           const SearchLimits& limits, SearchSink& sink, std::size_t memoLimit,
                           unsigned threads, SharedTables<N>& tables, const Handover& start,
                           std::int64_t resultsBefore) {
  const std::int32_t from = start.from;
  const std::int64_t fromGiven = start.given.value_or(0);
  using Graph = SharedGraph<N>;
  using Memo = SharedCoverMemo<N>;
  threads = std::min(threads, Graph::kMaxWorkers);
  std::unique_ptr<Graph> graph;
  std::unique_ptr<Memo> memo;
  try {
    graph = std::make_unique<Graph>(tables.pools, memoLimit, threads);
    // A full memo is emptied where the graph is, between first words.
    memo = std::make_unique<Memo>(tables.pools, CoverMemoEntries(memoLimit), [&] { graph->ClearSoon(); });
    graph->AlsoClear([&] { memo->Clear(); });
  } catch (const std::bad_alloc&) {
    return {};
  }
  const std::int32_t count = candidates.Count();
  // Any first word may be taken ahead (a few take far longer than the rest,
  // and the workers should not wait for them): the lines held are bounded by
  // their bytes. The first words are taken one at a time, in order, so that
  // those begun are always the next to be passed on.
  OrderedChunks chunks(count, std::size_t{64} << 20, from);
  // Lines only counted, for a sink that takes no text (asked once: the
  // workers' blocks and this thread's passing them on must agree).
  const bool blank = !sink.TakesText();
  const bool words = !blank && sink.TakesWords();
  // The lines' bytes as the sink takes them, written on the workers.
  const LineFormat format = sink.LinesFormat();
  std::vector<std::thread> workers;
  // However this thread leaves (a stop, the sink's exception), the workers
  // stop and are joined first.
  struct Joiner {
    OrderedChunks& chunks;
    std::vector<std::thread>& workers;
    ~Joiner() {
      chunks.Stop();
      for (std::thread& t : workers) t.join();
    }
  } joiner{chunks, workers};
  const auto work = [&](unsigned worker) {
    try {
      std::unique_ptr<ChunkSink> chunkSink;
      using WorkerSearcher = Searcher<N, typename Graph::View, typename Memo::View>;
      std::unique_ptr<WorkerSearcher> searcher;
      try {
        chunkSink = std::make_unique<ChunkSink>(chunks, blank, words, format);
        searcher = std::make_unique<WorkerSearcher>(
            candidates, source, layout, limits, *chunkSink, memoLimit,
            [&](const Pools<N>&) { return typename Graph::View(*graph, worker); },
            [&](const Pools<N>&) { return typename Memo::View(*memo); }, &tables.pairs);
        searcher->StopWhen(&chunks.StopFlag());
        searcher->HelpMakingPairs(&chunks.StopFlag(), resultsBefore > 0);
      } catch (const std::bad_alloc&) {
        chunks.Leave();  // the others go on
        return;
      }
      for (std::int32_t c; (c = chunks.Take()) >= 0;) {
        graph->Enter([&] { return chunks.Stopped() || chunks.IsHead(c); });
        struct Leaver {
          Graph& graph;
          ~Leaver() { graph.Leave(); }
        } leaver{*graph};
        chunkSink->Begin(c);
        // (The first word the walk alone stopped within: its lines from where it stopped.)
        searcher->FirstWord(c, c == from ? fromGiven : 0);
        chunkSink->End();
      }
    } catch (...) {
      chunks.Fail(std::current_exception());
    }
  };
  chunks.Join(static_cast<std::int32_t>(threads));
  for (unsigned t = 0; t < threads; ++t) {
    // A worker starts only with room for its stack, its searcher, and its
    // lists and lines to grow: where memory is short, fewer workers.
    try {
      if (!RoomFor(kWorkerRoom)) throw std::system_error(std::make_error_code(std::errc::not_enough_memory));
      workers.emplace_back(work, t);
      graph->AddRoom();
    } catch (const std::system_error&) {
      for (; t < threads; ++t) chunks.Leave();  // as many threads as the system gives
    }
  }
  if (workers.size() < 2) return {};  // (the joiner stops the one there may be)
  using Clock = std::chrono::steady_clock;
  auto pumped = Clock::now();
  std::int64_t results = resultsBefore;
  bool stopped = false;
  std::int32_t c = from;
  OrderedChunks::Block block;  // (each passed on is kept for a worker's next)
  // A blank block's lines, passed as lines of no text.
  const std::vector<std::uint32_t> blankEnds(blank ? OrderedChunks::kBlankLines : 0, 0);
  for (; c < count && !stopped; ++c) {
    // The first word the walk alone stopped within is announced already,
    // and its first lines passed on.
    const std::int64_t given = c == from ? fromGiven : 0;
    if (!(c == from && start.given) && !sink.OnFirstLevelCandidate(results))
      return {ThreadsEnd::kDone, results};
    const std::int64_t chunkStart = results - given;
    for (bool timedOut = false;;) {
      if (chunks.Next(c, block, timedOut)) {
        const LinesTaken taken =
            block.blank > 0 ? sink.OnAnagrams(results + 1, {}, std::span(blankEnds).first(block.blank))
            : words         ? sink.OnAnagramsWords(results + 1, block.words, block.ends)
                            : sink.OnAnagrams(results + 1, block.Bytes(), block.ends);
        results += static_cast<std::int64_t>(taken.Lines);
        if (!taken.GoOn) {
          stopped = true;
          break;
        }
        if (Clock::now() - pumped < kPumpInterval) continue;
      } else if (!timedOut) {
        if (const std::exception_ptr error = chunks.Error()) {
          try {
            std::rethrow_exception(error);
          } catch (const std::bad_alloc&) {
            return {ThreadsEnd::kOutOfMemory, results, c, results - chunkStart};
          }
        }
        if (!chunks.Finished(c)) continue;  // (woken by a worker's leaving)
        break;                              // the chunk is all passed on
      }
      pumped = Clock::now();
      if (!sink.OnLevelEnd()) {
        stopped = true;
        break;
      }
    }
    if (stopped) continue;  // (the next first word is announced below)
    chunks.Passed(c);
    // A pump after each first word as well, as on one thread a first word
    // ends a level: a stop comes no later than after the first word it is
    // asked in.
    pumped = Clock::now();
    if (!sink.OnLevelEnd()) stopped = true;
  }
  // As on one thread: after a stop the next first word is still announced.
  if (stopped && c < count) {
    sink.OnFirstLevelCandidate(results);
  } else {
    sink.OnLevelEnd();
  }
  return {ThreadsEnd::kDone, results};
}

template ThreadsEnd SearchOnThreads<0>(const WordStore&, std::string_view, const PoolLayout&,
                                       const SearchLimits&, SearchSink&, std::size_t, unsigned,
                                       SharedTables<0>&, const Handover&, std::int64_t);
template ThreadsEnd SearchOnThreads<1>(const WordStore&, std::string_view, const PoolLayout&,
                                       const SearchLimits&, SearchSink&, std::size_t, unsigned,
                                       SharedTables<1>&, const Handover&, std::int64_t);
template ThreadsEnd SearchOnThreads<2>(const WordStore&, std::string_view, const PoolLayout&,
                                       const SearchLimits&, SearchSink&, std::size_t, unsigned,
                                       SharedTables<2>&, const Handover&, std::int64_t);
template ThreadsEnd SearchOnThreads<3>(const WordStore&, std::string_view, const PoolLayout&,
                                       const SearchLimits&, SearchSink&, std::size_t, unsigned,
                                       SharedTables<3>&, const Handover&, std::int64_t);
template ThreadsEnd SearchOnThreads<4>(const WordStore&, std::string_view, const PoolLayout&,
                                       const SearchLimits&, SearchSink&, std::size_t, unsigned,
                                       SharedTables<4>&, const Handover&, std::int64_t);

}  // namespace kl::search
