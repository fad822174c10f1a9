// The count over the letters left, on one thread or on several: the
// letters' counts (count_by_letters.h) made for a source, and the driver that
// hands the source's multisets to workers once this thread alone would take
// long. Instantiated here for every pool width the entry point uses.

#include "search/count_over_letters.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "search/count_by_letters.h"
#include "search/count_worker_room.h"
#include "search/letter_groups.h"
#include "search/shared_graph.h"
#include "search/walk_core.h"

namespace kl::search {
namespace {

// The count over the letters left needs room for its counts: with less
// search memory than this, the nodes count (and are tested so).
constexpr std::size_t kLettersLeastMemory = std::size_t{1} << 16;
// Threads of the count over the letters at most: each makes its own counts,
// and past these the same pools are made on many.
constexpr unsigned kMostLetterThreads = 8;
// A count over the letters takes its workers only when what is left would
// take more than this many times the time alone (and at least this long).
constexpr std::int64_t kLettersAloneAtMost = 4;
constexpr std::chrono::milliseconds kLettersAloneLeast{25};

// The count over the letters left on `threads` threads: this one alone for
// the limits' first milliseconds, as the search, and then with workers, each
// a count of its own (a share of the memory) taking the source's multisets
// in turn; this thread asks `goOn` meanwhile and while it waits for them. A
// worker that cannot start leaves its part to the others.
template <std::size_t N>
typename search::CountByLetters<N>::End LettersOnThreads(
    const Pools<N>& pools, const search::LetterGroups<N>& groups, const std::uint64_t* letters,
    const SearchLimits& limits, std::int32_t maxWords, std::size_t memory, unsigned threads,
    const std::function<bool()>* goOn, CountProgress* progress, AnagramTotal& total) {
  using Count = search::CountByLetters<N>;
  typename Count::Share share(threads);
  const std::size_t each = memory / threads;
  std::vector<std::thread> workers;
  workers.reserve(threads);
  struct Joiner {
    typename Count::Share& share;
    std::vector<std::thread>& workers;
    ~Joiner() {
      share.stop.store(true, std::memory_order_relaxed);
      for (std::thread& t : workers) t.join();
    }
  } joiner{share, workers};
  std::mutex mutex;
  std::condition_variable ended;
  unsigned running = 0;  // (under the mutex)
  const auto work = [&](unsigned slot) {
    try {
      Count count(pools, groups, limits.MinWords, maxWords, limits.KeepOrderings, each, nullptr, nullptr);
      count.Join(&share, slot);
      AnagramTotal mine;
      if (count.Run(letters, mine) == Count::End::kOverBudget) share.over.store(true);
    } catch (...) {
      share.over.store(true);  // (counted again on one thread)
    }
    if (share.over.load()) share.stop.store(true);
    const std::lock_guard lock(mutex);
    if (--running == 0) ended.notify_all();
  };
  const auto begun = std::chrono::steady_clock::now();
  const auto alone = std::chrono::milliseconds(limits.OneThreadMs);
  bool started = false;
  const auto between = [&] {
    if (started) return;
    if (alone.count() > 0) {  // (none: at once)
      const auto spent = std::chrono::steady_clock::now() - begun;
      if (spent < alone) return;
      // Only for what is left of more than a few times that long, as this
      // thread has come so far (each worker makes its own pools again).
      const auto done = share.done.load(std::memory_order_relaxed);
      const auto items = share.items.load(std::memory_order_relaxed);
      if (done > 0 && spent * (items - done) / done <
                          kLettersAloneAtMost * std::max<std::chrono::nanoseconds>(alone, kLettersAloneLeast))
        return;
    }
    started = true;
    for (unsigned t = 1; t < threads; ++t) {
      try {
        if (!search::RoomFor(kWorkerRoom)) break;
        {
          const std::lock_guard lock(mutex);
          ++running;
        }
        workers.emplace_back(work, t);
      } catch (const std::system_error&) {
        const std::lock_guard lock(mutex);
        --running;
        break;
      }
    }
  };
  Count lead(pools, groups, limits.MinWords, maxWords, limits.KeepOrderings, each, goOn, progress);
  lead.Join(&share, 0, between);
  AnagramTotal mine;
  const typename Count::End end = lead.Run(letters, mine);
  if (end != Count::End::kCounted) {
    share.stop.store(true);
    // (a worker past its memory stopped this thread too)
    return share.over.load() ? Count::End::kOverBudget : end;
  }
  // The workers' multisets still under way.
  {
    std::unique_lock lock(mutex);
    while (running > 0) {
      if (goOn == nullptr) {
        ended.wait(lock, [&] { return running == 0; });
        break;
      }
      if (ended.wait_for(lock, kPumpInterval, [&] { return running == 0; })) break;
      lead.Refresh();
      lock.unlock();
      const bool goesOn = (*goOn)();
      lock.lock();
      if (!goesOn) {
        share.stop.store(true);
        return Count::End::kStopped;
      }
    }
  }
  if (share.over.load()) return Count::End::kOverBudget;
  // This thread's (all of them when the source's count took no multisets
  // in turn) and the workers'.
  const std::uint64_t sum = mine.Count + share.Counted(1);
  total.Count = sum < mine.Count ? std::numeric_limits<std::uint64_t>::max() : sum;
  total.Saturated = total.Count == std::numeric_limits<std::uint64_t>::max();
  return Count::End::kCounted;
}

}  // namespace

// The count over the letters left (count_by_letters.h): its total, or no
// total when `goOn` said no; nothing when it does not apply or ran past its
// memory (on threads, on one thread first with all of it).
template <std::size_t N>
std::optional<std::optional<AnagramTotal>> CountOverLetters(const WordStore& candidates,
                                                            std::string_view source, const PoolLayout& layout,
                                                            const SearchLimits& limits, std::size_t memoLimit,
                                                            const std::function<bool()>* goOn,
                                                            CountProgress* progress) {
  using Count = search::CountByLetters<N>;
  const std::int32_t maxWords = static_cast<std::int32_t>(
      std::min<std::int64_t>(limits.MaxWords, static_cast<std::int64_t>(source.size())));
  if (memoLimit < kLettersLeastMemory) return std::nullopt;
  try {
    const Pools<N> pools(candidates, layout);
    if (!Count::Applies(pools, maxWords)) return std::nullopt;
    for (std::int32_t c = 0; c < pools.Count(); ++c)
      if (pools.Length(c) < limits.MinWordLength) return std::nullopt;
    const search::LetterGroups<N> groups(pools);
    std::vector<std::uint64_t> letters(pools.Words());
    layout.Pack(source, letters.data());
    const unsigned threads = std::min(search::ThreadsOf(limits), kMostLetterThreads);
    AnagramTotal total;
    typename Count::End end = Count::End::kOverBudget;
    if (threads > 1 && pools.Count() > 1)
      end = LettersOnThreads<N>(pools, groups, letters.data(), limits, maxWords, memoLimit * 2, threads, goOn,
                                progress, total);
    if (end == Count::End::kOverBudget) {
      Count count(pools, groups, limits.MinWords, maxWords, limits.KeepOrderings, memoLimit * 2, goOn,
                  progress);
      end = count.Run(letters.data(), total);
    }
    switch (end) {
      case Count::End::kCounted:
        return std::optional<AnagramTotal>(total);
      case Count::End::kStopped:
        return std::optional<AnagramTotal>();
      case Count::End::kOverBudget:
        break;
    }
  } catch (const std::bad_alloc&) {
    // (by the parts or the nodes, which get by with less)
  }
  return std::nullopt;
}

// The widths RunCount counts with.
template std::optional<std::optional<AnagramTotal>> CountOverLetters<0>(const WordStore&, std::string_view,
                                                                        const PoolLayout&,
                                                                        const SearchLimits&, std::size_t,
                                                                        const std::function<bool()>*,
                                                                        CountProgress*);
template std::optional<std::optional<AnagramTotal>> CountOverLetters<1>(const WordStore&, std::string_view,
                                                                        const PoolLayout&,
                                                                        const SearchLimits&, std::size_t,
                                                                        const std::function<bool()>*,
                                                                        CountProgress*);
template std::optional<std::optional<AnagramTotal>> CountOverLetters<2>(const WordStore&, std::string_view,
                                                                        const PoolLayout&,
                                                                        const SearchLimits&, std::size_t,
                                                                        const std::function<bool()>*,
                                                                        CountProgress*);
template std::optional<std::optional<AnagramTotal>> CountOverLetters<3>(const WordStore&, std::string_view,
                                                                        const PoolLayout&,
                                                                        const SearchLimits&, std::size_t,
                                                                        const std::function<bool()>*,
                                                                        CountProgress*);
template std::optional<std::optional<AnagramTotal>> CountOverLetters<4>(const WordStore&, std::string_view,
                                                                        const PoolLayout&,
                                                                        const SearchLimits&, std::size_t,
                                                                        const std::function<bool()>*,
                                                                        CountProgress*);

}  // namespace kl::search
