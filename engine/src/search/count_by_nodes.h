#pragma once
// The count by the nodes below each first word: the search's memoised nodes
// made by the walk core's rules (walk_core.h), each choice keeping the number
// of anagrams from it to the end of its node, so that a walk's count is one
// lookup; past the search memory, the plain walk counting. Apart from the
// count's entry point (count.cpp) so that the choice of method reads on its
// own; on threads, workers each count the first words they take with nodes
// of their own and the pair table made once.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/search_sink.h"
#include "search/count_worker_room.h"
#include "search/cover_memo.h"
#include "search/go_on.h"
#include "search/node_graph.h"
#include "search/pool_layout.h"
#include "search/shared_graph.h"
#include "search/walk_core.h"
#include "word_store.h"

namespace kl::search {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Adds a first word's count `n` to `total`, saturating; `saturated`: the
// counter that gave it saturated on the way.
inline void AddTo(AnagramTotal& total, std::uint64_t n, bool saturated) {
  const std::uint64_t s = total.Count + n;
  total.Saturated = total.Saturated || saturated || s < total.Count;
  total.Count = total.Saturated ? kMax : s;
}

template <std::size_t N>
class Counter {
  using Core = WalkCore<N>;

public:
  /// `pairs`: the pair table made by another counter on equal tables, only
  /// read (none: this one makes its own, asking `goOn` meanwhile); `stop`,
  /// when given, stops the count as `goOn` saying no does.
  Counter(const WordStore& candidates, std::string_view source, const PoolLayout& layout,
          const SearchLimits& limits, std::size_t memoLimit, const std::function<bool()>* goOn,
          PairsOnce<N>* pairs = nullptr, const std::atomic<bool>* stop = nullptr)
      : asker_(goOn, kAskEvery),
        stop_(stop),
        core_(
            candidates, source, layout, limits, memoLimit,
            [&](const Pools<N>& pools) { return LocalCoverMemo<N>(pools, CoverMemoEntries(memoLimit)); },
            pairs),
        graph_(core_.pools) {
    weights_.resize(core_.lists.size());
    // The last two words' counts from the pair table, where the search takes
    // them from it.
    if (core_.PairsApply()) {
      usePairs_ = pairs == nullptr ? MakePairs()
                                   : pairs->state.load(std::memory_order_acquire) == PairsOnce<N>::kMade;
    }
  }

  std::int32_t FirstWords() const { return core_.pools.Count(); }
  PairsOnce<N>& Pairs() { return core_.Pairs(); }
  bool Saturated() const { return saturated_; }
  /// Whether the count was told to stop (or paused): what it gave since is
  /// less than the truth.
  bool Stopped() const { return asker_.Stopped() || flagged_ || paused_; }
  /// Whether it has said no only for the pause.
  bool Paused() const { return paused_ && !asker_.Stopped() && !flagged_; }

  /// The anagrams that begin with candidate `c` (saturated at 2^64 - 1, and
  /// Saturated() then set); less than that once Stopped().
  std::uint64_t CountFirst(std::int32_t c) {
    const std::int64_t left = core_.sourceLength;
    const std::int64_t length = core_.pools.Length(c);
    if (length == left) return core_.ProducesAt(1) ? 1 : 0;
    if (!core_.ExtendsAt(1, left)) return 0;
    if (graph_.Size() > core_.memoLimit / 2 || c < lastFirst_) Clear();
    lastFirst_ = c;
    core_.pools.Subtract(core_.Pool(2), core_.Pool(1), core_.pools.Of(c));
    const std::int32_t child = BuildBelowFirst(left - length, core_.Below(c));
    if (child == kOverBudget) {
      Clear();
      const auto at = core_.Index(core_.Below(c));
      return Walk(2, left - length, core_.all.data() + at, core_.all.size() - at);
    }
    return CountOf(child, core_.Below(c));
  }

  /// Stops the count, as if told to, once `until` has passed; after that the
  /// nodes made since are given up (their counts may be short), and the
  /// count goes on unpaused.
  void PauseAt(std::chrono::steady_clock::time_point until) { until_ = until; }
  void Unpause() {
    until_.reset();
    if (!paused_) return;
    paused_ = false;
    graph_.Release();
    std::vector<std::uint64_t>().swap(suffix_);
  }

  /// The count of every first word from `from` on, adding to `done` (first
  /// words counted before) and `counted`; stops (false) once `goOn` says no,
  /// or paused (PauseAt) once the time has passed, at the first word `*at`.
  bool CountFrom(std::int32_t from, std::int32_t done, AnagramTotal& counted, CountProgress* progress,
                 std::int32_t* at = nullptr) {
    for (std::int32_t c = from; c < FirstWords(); ++c, ++done) {
      // What the first words before this one began: a lower bound that holds
      // while this one's nodes are made (and the caller is asked), and is
      // left as it was once the caller has said no (the stopped walk gave less).
      if (progress && !Stopped()) *progress = {done, FirstWords(), counted};
      if (at) *at = c;
      if (!GoesOn()) return false;
      const std::uint64_t n = CountFirst(c);
      if (Stopped()) return false;
      AddTo(counted, n, saturated_);
    }
    if (at) *at = FirstWords();
    return true;
  }

  std::optional<AnagramTotal> Run() {
    AnagramTotal counted;
    if (!CountFrom(0, 0, counted, progress_)) return std::nullopt;
    return counted;
  }
  void Follow(CountProgress* progress) { progress_ = progress; }

private:
  bool GoesOn() {
    if (stop_ && stop_->load(std::memory_order_relaxed)) flagged_ = true;
    if (until_ && ++sinceClock_ >= kAskEvery) {
      sinceClock_ = 0;
      if (std::chrono::steady_clock::now() >= *until_) paused_ = true;
    }
    return !flagged_ && !paused_ && asker_.GoesOn();
  }

  std::uint64_t Sum(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t s = a + b;
    if (s < a) {
      saturated_ = true;
      return kMax;
    }
    return s;
  }

  // The count asks whether to go on while the table is made, too: once it
  // is told no, the table is given up.
  bool MakePairs() {
    core_.Pairs().pool.PauseOwner([this] {
      if (!asker_.GoesOn(kAskEvery)) makingStopped_.store(true, std::memory_order_relaxed);
    });
    return core_.MakePairs(&makingStopped_);
  }

  // --- Counts -------------------------------------------------------------------

  // The anagrams of choice `node` from candidate `from` on.
  std::uint64_t CountOf(std::int32_t node, std::int32_t from) const {
    if (node == kDead) return 0;
    if (node <= core_.pairBase) {
      // The words that use up the letters alone, and the pairs, from `from` on.
      const auto& entry = core_.PairTableOf().At(core_.pairBase - node);
      std::uint64_t n = 0;
      if (entry.group >= 0) {
        const auto g = core_.Index(entry.group);
        n += static_cast<std::uint64_t>(core_.groups.End(g) - core_.GroupFrom(g, from));
      }
      const std::uint32_t* pairs = core_.PairTableOf().Pairs();
      const std::uint32_t lowest = static_cast<std::uint32_t>(from) << 16;
      return n + static_cast<std::uint64_t>(pairs + entry.end -
                                            std::lower_bound(pairs + entry.begin, pairs + entry.end, lowest));
    }
    if (node <= kGroupBase) {
      const auto g = core_.Index(kGroupBase - node);
      return static_cast<std::uint64_t>(core_.groups.End(g) - core_.GroupFrom(g, from));
    }
    const auto& n = graph_.At(node);
    std::size_t e = n.begin;
    if (!core_.keepOrderings) {
      const std::int32_t* words = graph_.Words();
      e = static_cast<std::size_t>(std::lower_bound(words + n.begin, words + n.end, from) - words);
    }
    return e == n.end ? 0 : suffix_[e];
  }
  void Clear() {
    graph_.Clear();
    suffix_.clear();
  }

  // --- Making nodes ----------------------------------------------------------------

  // The node of `pool` at `depth` with every candidate that fits it (of
  // `parentFits`, those that fit its parent), made if new: unlike the
  // search's nodes, whose walk begins where their parent's word is, these
  // serve a walk from any candidate on, so that each is made once.
  std::int32_t Build(const std::uint64_t* pool, std::int64_t left, std::size_t depth,
                     const std::int32_t* parentFits, std::size_t parentCount) {
    if (core_.IsDeepest(depth)) return core_.Deepest(depth, pool, core_.pools.LinearHash(pool));
    if (usePairs_ && core_.IsDeepest(depth + 1)) return core_.PairsChoice(pool);
    const std::uint64_t hash = graph_.Hash(pool, depth);
    const std::int32_t older = graph_.Find(pool, depth, hash);
    if (older >= 0) return older;
    if (graph_.Size() > core_.memoLimit) return kOverBudget;

    std::vector<std::int32_t>& words = core_.words[depth];
    std::vector<std::int32_t>& children = core_.children[depth];
    std::vector<std::uint64_t>& weights = weights_[depth];
    words.clear();
    children.clear();
    weights.clear();
    if (MakeChoices(pool, left, depth, parentFits, parentCount) == kOverBudget) return kOverBudget;
    // Each choice's count to the end of the node.
    std::uint64_t tail = 0;
    for (std::size_t i = weights.size(); i-- > 0;) {
      tail = Sum(tail, weights[i]);
      weights[i] = tail;
    }
    // Room before the node is kept, so that both stay in step.
    if (suffix_.size() + weights.size() > suffix_.capacity())
      suffix_.reserve(std::max(suffix_.capacity() * 2, suffix_.size() + weights.size()));
    const std::int32_t id = graph_.Add(pool, depth, hash, 0, words.data(), children.data(), words.size());
    suffix_.insert(suffix_.end(), weights.begin(), weights.end());
    return id;
  }

  // The choices of a new node, each with its count.
  std::int32_t MakeChoices(const std::uint64_t* pool, std::int64_t left, std::size_t depth,
                           const std::int32_t* first, std::size_t parentCount) {
    std::vector<std::int32_t>& words = core_.words[depth];
    std::vector<std::int32_t>& children = core_.children[depth];
    std::vector<std::uint64_t>& weights = weights_[depth];
    const bool childDeepest = core_.IsDeepest(depth + 1);
    if (!GoesOn()) return 0;
    typename Core::Level level;
    if (!core_.OpenNode(depth, left, pool, first, first + parentCount, true, level)) return 0;
    const std::int32_t* fits = level.fits;
    const std::size_t kept = level.kept;
    std::uint64_t* childPool = core_.Pool(depth + 1);
    for (std::size_t i = 0; i < kept; ++i) {
      const std::int32_t c = fits[i];
      const std::int64_t length = core_.pools.Length(c);
      if (length == left) {
        if (core_.ProducesAt(depth)) {
          words.push_back(c);
          children.push_back(kComplete);
          weights.push_back(1);
        }
      } else if (level.extends && length >= level.shortestUseful) {
        core_.pools.Subtract(childPool, pool, core_.pools.Of(c));
        const std::int32_t child = childDeepest ? core_.DeepestAfter(depth, level, c)
                                                : Build(childPool, left - length, depth + 1, fits, kept);
        if (child == kOverBudget) return child;
        const std::uint64_t n = CountOf(child, core_.Below(c));
        if (n > 0) {
          words.push_back(c);
          children.push_back(child);
          weights.push_back(n);
        }
      }
    }
    return 0;
  }

  // The nodes below a first word hold the candidates from where its walk
  // begins on: every walk after it, from a later first word on, begins
  // there or later (first words are counted in order, and the nodes are
  // forgotten when one comes out of order), so no node needs those before.
  std::int32_t BuildBelowFirst(std::int64_t left, std::int32_t from) {
    try {
      const auto at = core_.Index(from);
      return Build(core_.Pool(2), left, 2, core_.all.data() + at, core_.all.size() - at);
    } catch (const std::bad_alloc&) {
      core_.memoLimit = std::min(core_.memoLimit, graph_.Size() / 2);
      graph_.Release();
      std::vector<std::uint64_t>().swap(suffix_);
      return kOverBudget;
    }
  }

  // --- The plain walk, counting ------------------------------------------------------

  std::uint64_t Walk(std::size_t depth, std::int64_t left, const std::int32_t* parentFits,
                     std::size_t parentCount) {
    typename Core::Level level;
    if (!GoesOn() || !core_.OpenWalk(depth, left, parentFits, parentCount, level)) return 0;
    const std::uint64_t* pool = core_.Pool(depth);
    const std::int32_t* fits = level.fits;
    const std::size_t kept = level.kept;
    std::uint64_t* childPool = core_.Pool(depth + 1);
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < kept; ++i) {
      const std::int32_t c = fits[i];
      const std::int64_t length = core_.pools.Length(c);
      if (length == left) {
        if (core_.ProducesAt(depth)) total = Sum(total, 1);
      } else if (level.extends && length >= level.shortestUseful) {
        core_.pools.Subtract(childPool, pool, core_.pools.Of(c));
        if (core_.IsDeepest(depth + 1)) {
          total = Sum(total, CountOf(core_.DeepestAfter(depth, level, c), core_.Below(c)));
        } else if (core_.keepOrderings) {
          total = Sum(total, Walk(depth + 1, left - length, fits, kept));
        } else {
          total = Sum(total, Walk(depth + 1, left - length, fits + i, kept - i));
        }
      }
    }
    return total;
  }

  // Work between looks at the clock (a task of the pair table's making
  // counts as that much).
  static constexpr std::uint64_t kAskEvery = 256;
  GoOnAsker asker_;  // (once it has said no, every level ends at once and the count gives nothing)
  const std::atomic<bool>* stop_;
  bool flagged_ = false;  // stop_ was set
  std::optional<std::chrono::steady_clock::time_point> until_;
  std::uint64_t sinceClock_ = 0;
  bool paused_ = false;                // until_ has passed
  CountProgress* progress_ = nullptr;  // (may be null)
  Core core_;
  NodeGraph<N> graph_;
  bool usePairs_ = false;
  std::atomic<bool> makingStopped_{false};  // the pair table's making, told no
  std::vector<std::uint64_t> suffix_;       // per choice of graph_: the anagrams from it to its node's end
  std::vector<std::vector<std::uint64_t>> weights_;  // per depth: a new node's choices' counts
  bool saturated_ = false;
  std::int32_t lastFirst_ = 0;  // the first word last counted
};

// The count on `threads` threads after `lead` (whose pair table they share)
// has counted the first words before `from` (`counted` of them) alone: each
// worker, a counter of its own within its share of the search memory, takes
// the next first word not yet taken; this thread asks `goOn` and follows the
// first words finished. A worker without the memory for its counter takes
// none; one that runs out of memory in a first word hands it back and
// leaves, and `lead` counts what is handed back or left on this thread.
template <std::size_t N>
std::optional<AnagramTotal> CountOnThreads(Counter<N>& lead, const WordStore& candidates,
                                           std::string_view source, const PoolLayout& layout,
                                           const SearchLimits& limits, std::size_t memoLimit,
                                           const std::function<bool()>* goOn, CountProgress* progress,
                                           unsigned threads, std::int32_t from, AnagramTotal counted) {
  const std::int32_t count = lead.FirstWords();
  std::atomic<std::int32_t> next{from};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable ended;
  // Under the mutex:
  std::int32_t done = from;  // first words counted to their end
  unsigned running = threads;
  std::vector<std::int32_t> handedBack;
  handedBack.reserve(threads);  // (a worker hands back one at most, and then leaves)
  std::exception_ptr error;

  const std::size_t share = memoLimit / threads;
  const auto leave = [&] {
    const std::lock_guard lock(mutex);
    if (--running == 0) ended.notify_all();
  };
  const auto work = [&] {
    std::unique_ptr<Counter<N>> counter;
    try {
      counter = std::make_unique<Counter<N>>(candidates, source, layout, limits, share, nullptr,
                                             &lead.Pairs(), &stop);
    } catch (const std::bad_alloc&) {
      leave();  // (the others count its first words)
      return;
    } catch (...) {
      const std::lock_guard lock(mutex);
      error = std::current_exception();
      stop.store(true, std::memory_order_relaxed);
      if (--running == 0) ended.notify_all();
      return;
    }
    for (std::int32_t c; (c = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
      std::uint64_t n = 0;
      try {
        n = counter->CountFirst(c);
      } catch (const std::bad_alloc&) {
        counter.reset();
        const std::lock_guard lock(mutex);
        handedBack.push_back(c);
        if (--running == 0) ended.notify_all();
        return;
      } catch (...) {
        const std::lock_guard lock(mutex);
        error = std::current_exception();
        stop.store(true, std::memory_order_relaxed);
        if (--running == 0) ended.notify_all();
        return;
      }
      if (counter->Stopped()) break;
      const std::lock_guard lock(mutex);
      ++done;
      AddTo(counted, n, counter->Saturated());
    }
    leave();
  };

  std::vector<std::thread> workers;
  // However this thread leaves (goOn's exception), the workers stop and are
  // joined first.
  struct Joiner {
    std::atomic<bool>& stop;
    std::vector<std::thread>& workers;
    void Join() {
      for (std::thread& t : workers) t.join();
      workers.clear();
    }
    ~Joiner() {
      stop.store(true, std::memory_order_relaxed);
      Join();
    }
  } joiner{stop, workers};
  for (unsigned t = 0; t < threads; ++t) {
    // Where memory is short, fewer workers.
    try {
      if (!search::RoomFor(kWorkerRoom))
        throw std::system_error(std::make_error_code(std::errc::not_enough_memory));
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      const std::lock_guard lock(mutex);
      running -= threads - t;
      break;
    }
  }
  bool goesOn = true;
  {
    std::unique_lock lock(mutex);
    while (running > 0) {
      if (goOn == nullptr) {
        ended.wait(lock, [&] { return running == 0; });
        break;
      }
      if (ended.wait_for(lock, kPumpInterval, [&] { return running == 0; })) break;
      if (progress) *progress = {done, count, counted};
      lock.unlock();
      goesOn = (*goOn)();
      lock.lock();
      if (!goesOn) {
        stop.store(true, std::memory_order_relaxed);
        break;
      }
    }
  }
  joiner.Join();
  if (error) std::rethrow_exception(error);
  if (!goesOn) return std::nullopt;
  // What the workers handed back or left, on this thread.
  std::sort(handedBack.begin(), handedBack.end());
  for (std::int32_t c = next.load(); c < count; ++c) handedBack.push_back(c);
  for (const std::int32_t c : handedBack) {
    if (progress && !lead.Stopped()) *progress = {done, count, counted};
    const std::uint64_t n = lead.CountFirst(c);
    if (lead.Stopped()) return std::nullopt;
    ++done;
    AddTo(counted, n, lead.Saturated());
  }
  return counted;
}

}  // namespace kl::search
