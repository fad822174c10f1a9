#pragma once
// The walk that lists the anagrams. It gives exactly the anagrams, in
// exactly the order, of a depth-first walk that tries every candidate at
// every depth against the letters left (the first word varying slowest), and
// makes the same calls at depth 1, but does far less work:
//
// - Letter pools are packed counts (pool_layout.h): a fit test is a few
//   machine operations.
// - Each (letters left, depth) is worked out once, as a node of the memoised
//   graph (node_graph.h) that keeps only the choices leading to an anagram;
//   dead ends cost nothing.
// - A node tests only the candidates that fitted its parent's letters, in their
//   order: a word that did not fit the larger pool cannot fit the smaller.
//   Where that is a run of all candidates from one on, the fitting ones come
//   from the per-letter bit sets (letter_sets.h).
// - When orderings of the same words are dropped, the first ordering of a word
//   set that the walk meets is the one whose candidate positions never
//   decrease, so each level begins at its parent's candidate and no set of
//   shown anagrams is kept at all.
// - At the deepest allowed level only words that use up every letter left
//   count; they are a group of candidates with exactly those letters
//   (letter_groups.h), found by one lookup.
// - When orderings are dropped and at least four words are allowed, the last
//   two words come from the pair table (pair_table.h), and with four words
//   the first two are its pairs.
// - A level that cannot cover its letters with the words still allowed, each
//   at most as long as its longest fitting word, is dead without further work.
// - A node's anagrams are produced while it is made, so that the first line
//   comes as soon as the plain walk would find it.
// - The nodes kept are bounded (the search memory): past the bound, or when
//   memory runs out while making them, a first word's anagrams come from the
//   plain walk (the same pruning, nothing kept), in the same order, the
//   lines already given passed over.
// - On several threads (on_threads.h), workers with searchers of their own
//   walk first words ahead, and the calling thread passes their lines on in
//   the walk's order and makes every sink call.
//
// The sink decides whether the search goes on, at the points where the plain
// walk would learn of a stop: after each anagram (the result limit, a failed
// write), at the end of a level (OnLevelEnd, where the window's events are
// processed: every node made or walked ends one) and at each first-level
// candidate's announcement.
//
// The rules of the limits, the tables and the pair table are the walk core's
// (walk_core.h), shared with the count; the searcher keeps the lines, the
// sink and the hand-over to threads.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/search_sink.h"
#include "search/cover_memo.h"
#include "search/handover.h"
#include "search/line_builder.h"
#include "search/node_graph.h"
#include "search/pair_table.h"
#include "search/pool_layout.h"
#include "search/task_pool.h"
#include "search/walk_core.h"
#include "word_store.h"

namespace kl::search {

template <std::size_t N, class Graph = NodeGraph<N>, class CoverMemo = LocalCoverMemo<N>>
class Searcher {
  using Core = WalkCore<N, CoverMemo>;

public:
  /// `makeGraph(pools)` gives the graph that keeps the nodes and
  /// `makeMemo(pools)` the memo of the covering test; `pairs`, when given,
  /// is the pair table shared with other searchers (made on tables equal to
  /// this one's).
  template <class MakeGraph, class MakeMemo>
  Searcher(const WordStore& candidates, std::string_view source, const PoolLayout& layout,
           const SearchLimits& limits, SearchSink& sink, std::size_t memoLimit, MakeGraph makeGraph,
           MakeMemo makeMemo, PairsOnce<N>* pairs)
      : sink_(sink),
        core_(candidates, source, layout, limits, memoLimit, makeMemo, pairs),
        graph_(makeGraph(core_.pools)),
        line_(candidates, source.size(), core_.lists.size(), sink.TakesText() && sink.TakesWords()) {
    if (core_.OwnsPairs()) core_.Pairs().pool.PauseOwner([this] { PumpWhileMaking(); });
    // With too little memory for the pair table, the nodes and the group
    // lookups find the last two words as they find every other word. The
    // table is made only once the first line is out (or a few first words
    // have given none): making it may take longer than finding that line
    // without it.
    pairsWanted_ = core_.PairsApply();
  }

  std::int64_t Run() {
    WalkFrom(0);
    return results_;
  }
  /// Run for about `alone`, then stop at the next level end, even within a
  /// first word (one can take most of a second), if the walk still has
  /// long to go: where the walk stopped, or from -1 when the search is over
  /// (Results() then is its result). Stops after a fifth of that already
  /// when by then it has not walked a twentieth of the first words (whose
  /// first are the longest) and has far to go: such a search is far from
  /// its end, and the threads that take it over gain the rest of the time.
  /// How long it has to go is told by the first words walked lately: their
  /// walk grows faster as the node graph fills, so that counting from the
  /// start would take a search of 40 ms for one of a second. Judged short,
  /// it looks again every kLookAgain; starting the threads costs more than a
  /// short rest takes on one.
  Handover RunFor(std::chrono::steady_clock::duration alone) {
    const auto now = std::chrono::steady_clock::now();
    deadline_ = now + alone;
    earlyLook_ = now + alone / 5;
    Mark(now);
    return WalkFrom(0);
  }
  /// The walk from first word `from` on (not announced yet), after
  /// `results` anagrams.
  std::int64_t ContinueAt(std::int32_t from, std::int64_t results) {
    results_ = results;
    WalkFrom(static_cast<std::size_t>(from));
    return results_;
  }
  std::int64_t Results() const { return results_; }

  /// The walk from first word `from` on, as Run goes on there after
  /// `results` anagrams: `from` has been announced already and the first
  /// `given` of its anagrams passed on (a search on several threads that ran
  /// out of memory goes on here on one).
  std::int64_t ResumeAt(std::int32_t from, std::int64_t results, std::int64_t given) {
    results_ = results;
    FirstWord(from, given);
    WalkFrom(static_cast<std::size_t>(from) + 1);
    return results_;
  }

  /// The anagrams that begin with candidate `c`, with no announcement, but
  /// the first `given` (passed on already): the part of the walk a worker
  /// of a search on several threads does.
  void FirstWord(std::int32_t c, std::int64_t given = 0) {
    ++firstWords_;
    skip_ = given;
    if (core_.maxWords == 4 && PairsReady()) {
      PairsBelow(c);
    } else {
      NodesBelow(c);
    }
    skip_ = 0;
  }
  std::int32_t CandidateCount() const { return core_.pools.Count(); }
  /// For the search on one thread that threads may follow, on the pair
  /// table they share: made here when its time comes, as on one thread
  /// alone (the sink pumped meanwhile, RunFor's stop put off until it is
  /// made and its early look by as long as it took), so that the lines
  /// before the threads come at one thread's speed and the threads find
  /// the table made.
  /// Once the making has lasted kHelpersAfter, `helpers` threads more
  /// help with it (a large table is made on every core, a small one sooner
  /// than threads would start).
  void MakesSharedPairs(unsigned helpers) {
    makesShared_ = true;
    helpers_ = helpers;
  }
  /// Long tests give up once `*stop` is set (the search then stops at its next level end).
  void StopWhen(const std::atomic<bool>* stop) { core_.coverings.StopWhen(stop); }
  /// Whether the searcher, when its time for the pair table comes while
  /// another thread makes it, helps (until `*stop`, when given) and then
  /// searches with it, rather than going on without it. Not for a thread
  /// that must pass lines on as they come. With `atOnce`, that time is its
  /// first word's (the walk alone before the threads has given the first
  /// lines already).
  void HelpMakingPairs(const std::atomic<bool>* stop, bool atOnce) {
    helpsMaking_ = true;
    helpStop_ = stop;
    pairsAtOnce_ = atOnce;
  }

private:
  static constexpr std::int64_t kFirstWordsBeforePairs = 16;
  // The shared table's making on the thread alone, after which helpers come
  // (starting them costs a millisecond or more on a busy machine, and a table
  // of under ten milliseconds is made slower with them, not faster; one of
  // fifty is made in half the time).
  static constexpr auto kHelpersAfter = std::chrono::milliseconds(15);
  static constexpr std::int32_t kEarlyShare = 20;  // of the first words walked by the early look
  // The walk's time to go on one thread past which the threads take it
  // over: at its deadline, and (far more, judged on less) at its early look.
  static constexpr auto kThreadsPay = std::chrono::milliseconds(60);
  static constexpr auto kEarlyThreadsPay = 4 * kThreadsPay;
  static constexpr auto kLookAgain = std::chrono::milliseconds(10);
  // The least walk that its time to go is judged on.
  static constexpr auto kLeastLook = std::chrono::milliseconds(1);

  // The first words from `from` on, each announced; with a deadline, where
  // the walk stopped when it came (from -1: the search is over).
  Handover WalkFrom(std::size_t from) {
    for (std::size_t i = from; i < core_.all.size(); ++i) {
      if (Overdue()) return {static_cast<std::int32_t>(i), std::nullopt};
      if (!AnnounceFirstWord()) return {};
      const std::int64_t before = results_;
      FirstWord(core_.all[i]);
      if (paused_) return {static_cast<std::int32_t>(i), results_ - before};
    }
    LevelEnd();
    return {};
  }
  // The walk alone's time is up at its deadline, or at its early look when
  // it has walked too few first words by then to end within its time, if
  // its time to go is long.
  bool Overdue() {
    if (!deadline_ || stopped_) return false;
    const auto now = std::chrono::steady_clock::now();
    if (earlyLook_ && now >= *earlyLook_ && now < *deadline_) {
      if (now - markTime_ < kLeastLook) return false;  // (the pair table made just now)
      earlyLook_.reset();
      return (firstWords_ - 1) * kEarlyShare < core_.pools.Count() && LongToGo(now, kEarlyThreadsPay);
    }
    if (now < *deadline_) return false;
    if (now - markTime_ < kLeastLook) return false;
    if (LongToGo(now, kThreadsPay)) return true;
    // Short: on alone, judged again later on the first words walked meanwhile.
    Mark(now);
    deadline_ = now + kLookAgain;
    return false;
  }
  // Whether the walk has more than `bound` to go on one thread, at the speed
  // of the first words walked since the mark: one of them that is still
  // being walked since before it has long to go.
  bool LongToGo(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::duration bound) const {
    const std::int64_t walked = firstWords_ - markWords_;
    if (walked <= 0) return true;
    const std::int64_t left = core_.pools.Count() - firstWords_;
    return (now - markTime_) * left > bound * walked;
  }
  void Mark(std::chrono::steady_clock::time_point now) {
    markTime_ = now;
    markWords_ = firstWords_;
  }

  // --- The sink ---------------------------------------------------------------

  void SetPrefix(std::size_t depth, std::int32_t c) { line_.SetPrefix(depth, c); }
  void Emit(std::size_t depth, std::int32_t c) {
    // (Told no while its pair table was made, a walk may still come to a
    // line before it sees the stop.)
    if (stopped_) return;
    if (skip_ > 0) {  // given already, before the first word was walked again
      --skip_;
      return;
    }
    ++results_;
    inSink_ = true;
    const bool goOn = line_.Give(sink_, results_, depth, c);
    inSink_ = false;
    if (!goOn) stopped_ = true;
  }
  void LevelEnd() {
    inSink_ = true;
    const bool goOn = sink_.OnLevelEnd();
    inSink_ = false;
    if (!goOn) stopped_ = true;
    // (The clock is looked at every few level ends: there may be one a line.)
    constexpr std::uint32_t kLookEvery = 64;
    // (Not while the pair table is made: given up, it would be lost to the threads.)
    if (deadline_ && !makingPairs_ && ++levelEnds_ % kLookEvery == 0 && Overdue()) paused_ = stopped_ = true;
  }
  // Before each first word, as in the plain walk: the announcement, which may
  // say no. False when the search ends there.
  bool AnnounceFirstWord() {
    if (!sink_.OnFirstLevelCandidate(results_)) stopped_ = true;
    return !stopped_;
  }

  // --- Choices --------------------------------------------------------------

  // True when the choice's anagrams from candidate `from` on are not none.
  // (Inlined always: it is asked twice a candidate where the nodes are made,
  // and left to itself the compiler stops inlining it there as that code grows.)
  [[gnu::always_inline]] bool Alive(std::int32_t node, std::int32_t from) const {
    if (node == kDead) return false;
    if (node <= core_.pairBase) return core_.PairTableOf().At(core_.pairBase - node).lastFirst >= from;
    if (node <= kGroupBase) {
      const auto g = core_.Index(kGroupBase - node);
      return core_.keepOrderings || *(core_.groups.End(g) - 1) >= from;
    }
    const std::size_t count = graph_.CountOf(node);
    if (count == 0) return false;
    return core_.keepOrderings || graph_.WordsOf(node)[count - 1] >= from;
  }

  // --- Making nodes -----------------------------------------------------------

  // The node of `pool` (with `left` letters) at `depth`, made if new, and
  // its anagrams from `from` on produced as it is made (or from the node
  // found), so that the first line comes as soon as the plain walk's would.
  // `parentFits` are the candidates that fit the parent's pool (when
  // orderings are dropped, from `from` on: the walk's own beginning). Returns
  // kStopped when the search was stopped on the way, kOverBudget past the
  // search memory (some of the node's anagrams may have been produced). When
  // orderings are dropped, a node is made only for the walk from `from` on
  // (the candidate its parent chose) and serves every later walk that begins
  // there or further on; an earlier beginning makes it anew, taking over the
  // older node's choices.
  std::int32_t Build(const std::uint64_t* pool, std::int64_t left, std::size_t depth, std::int32_t from,
                     const std::int32_t* parentFits, std::size_t parentCount) {
    std::int32_t found = kDead;
    if (core_.IsDeepest(depth)) {
      found = core_.Deepest(depth, pool, core_.pools.LinearHash(pool));
    } else if (core_.IsDeepest(depth + 1) && PairsReady()) {
      found = core_.PairsChoice(pool);
    } else {
      const std::uint64_t hash = graph_.Hash(pool, depth);
      const std::int32_t older = graph_.Find(pool, depth, hash);
      if (older < 0 || from < graph_.StartOf(older))
        return Make(pool, left, depth, from, parentFits, parentCount, hash, older);
      found = older;
    }
    if (Alive(found, from)) Produce(found, depth, from);
    return stopped_ ? kStopped : found;
  }

  std::int32_t Make(const std::uint64_t* pool, std::int64_t left, std::size_t depth, std::int32_t from,
                    const std::int32_t* parentFits, std::size_t parentCount, std::uint64_t hash,
                    std::int32_t older) {
    // Past the hard limit a first word's nodes are given up and its anagrams
    // are found by the plain walk instead, which keeps nothing.
    if (graph_.Size() > core_.memoLimit) return kOverBudget;

    const std::int32_t made = MakeChoices(pool, left, depth, parentFits, parentCount, older);
    if (made != 0) return made;
    std::vector<std::int32_t>& words = core_.words[depth];
    std::vector<std::int32_t>& children = core_.children[depth];
    if (older >= 0) {
      // Its anagrams follow the new choices'.
      if (Alive(older, from)) Produce(older, depth, from);
      if (stopped_) return kStopped;
      const std::size_t count = graph_.CountOf(older);
      const std::int32_t* olderWords = graph_.WordsOf(older);
      const std::int32_t* olderChildren = graph_.ChildrenOf(older);
      words.insert(words.end(), olderWords, olderWords + count);
      children.insert(children.end(), olderChildren, olderChildren + count);
    }
    const std::int32_t id =
        graph_.Add(pool, depth, hash, core_.Below(from), words.data(), children.data(), words.size());
    LevelEnd();
    return stopped_ ? kStopped : id;
  }

  // The choices of a new node before those of `older` (if any), into the
  // scratch lists of `depth`: each fitting candidate that ends the line or
  // leads to a live choice below, its anagrams produced on the way. 0, or
  // kStopped or kOverBudget from below.
  std::int32_t MakeChoices(const std::uint64_t* pool, std::int64_t left, std::size_t depth,
                           const std::int32_t* first, std::size_t parentCount, std::int32_t older) {
    std::vector<std::int32_t>& words = core_.words[depth];
    std::vector<std::int32_t>& children = core_.children[depth];
    words.clear();
    children.clear();
    const std::int32_t* last = first + parentCount;
    const bool childDeepest = core_.IsDeepest(depth + 1);
    const std::int32_t olderStart =
        older >= 0 ? graph_.StartOf(older) : std::numeric_limits<std::int32_t>::max();
    // Below the level above the deepest no list is handed down, so only the
    // choices to be made need testing.
    if (older >= 0 && childDeepest) last = std::lower_bound(first, last, olderStart);
    typename Core::Level level;
    if (!core_.OpenNode(depth, left, pool, first, last, older < 0, level)) return 0;
    const std::int32_t* fits = level.fits;
    const std::size_t kept = level.kept;
    std::uint64_t* childPool = core_.Pool(depth + 1);
    for (std::size_t i = 0; i < kept; ++i) {
      const std::int32_t c = fits[i];
      if (c >= olderStart) break;
      const std::int64_t length = core_.pools.Length(c);
      if (length == left) {
        if (core_.ProducesAt(depth)) {
          words.push_back(c);
          children.push_back(kComplete);
          Emit(depth, c);
          if (stopped_) return kStopped;
        }
      } else if (level.extends && length >= level.shortestUseful) {
        core_.pools.Subtract(childPool, pool, core_.pools.Of(c));
        std::int32_t child;
        if (!childDeepest) {
          SetPrefix(depth, c);
          child = core_.keepOrderings ? Build(childPool, left - length, depth + 1, 0, fits, kept)
                                      : Build(childPool, left - length, depth + 1, c, fits + i, kept - i);
        } else {
          // The deepest level, looked up here rather than made.
          child = core_.DeepestAfter(depth, level, c);
          if (Alive(child, c)) {
            SetPrefix(depth, c);
            Produce(child, depth + 1, core_.Below(c));
            if (stopped_) return kStopped;
          }
        }
        if (child == kStopped || child == kOverBudget) return child;
        if (Alive(child, c)) {
          words.push_back(c);
          children.push_back(child);
        }
      }
    }
    return 0;
  }

  // Build for the level below first word `c`; when memory runs out while its
  // nodes are made, the nodes are given up and kept within what there was
  // from then on, and the plain walk takes over, as past the budget.
  std::int32_t BuildBelowFirst(std::int32_t c, std::int64_t left, const std::int32_t* fits,
                               std::size_t count) {
    try {
      return Build(core_.Pool(2), left, 2, core_.Below(c), fits, count);
    } catch (const std::bad_alloc&) {
      if (inSink_) throw;  // the sink's own failure is its caller's
      core_.memoLimit = std::min(core_.memoLimit, graph_.Size() / 2);
      graph_.Release();
      return kOverBudget;
    }
  }

  // True when the pair table is there, made now if it is wanted, was not
  // tried yet and its time has come. While another thread makes it, a
  // searcher that helps does, and one that does not goes on without it.
  bool PairsReady() {
    if (!pairsWanted_) return usePairs_;
    int state = core_.Pairs().state.load(std::memory_order_acquire);
    if (state == PairsOnce<N>::kNotTried) {
      if (!pairsAtOnce_ && results_ == 0 && firstWords_ <= kFirstWordsBeforePairs) return false;
      if (core_.Pairs().state.compare_exchange_strong(state, PairsOnce<N>::kMaking,
                                                      std::memory_order_acquire)) {
        BuildPairTable();
        state = core_.Pairs().state.load(std::memory_order_acquire);
      }
    }
    // (Another's making is helped at once: the time it waits for is its.)
    if (state == PairsOnce<N>::kMaking && helpsMaking_) {
      core_.Pairs().pool.Help(helpStop_);
      state = core_.Pairs().state.load(std::memory_order_acquire);
    }
    if (state == PairsOnce<N>::kMade || state == PairsOnce<N>::kFailed) {
      pairsWanted_ = false;
      usePairs_ = state == PairsOnce<N>::kMade;
    }
    return usePairs_;
  }
  void BuildPairTable() {
    lastPump_ = std::chrono::steady_clock::now();
    const bool pumps = core_.OwnsPairs() || makesShared_;
    // (The shared table's pump is this searcher's only while it makes it.)
    struct Making {
      Searcher& searcher;
      ~Making() {
        searcher.makingPairs_ = false;
        if (!searcher.makesShared_) return;
        TaskPool& pool = searcher.core_.Pairs().pool;
        pool.PauseOwner(nullptr);
        pool.Close();  // (the helpers return)
        for (std::thread& t : searcher.helping_) t.join();
        searcher.helping_.clear();
      }
    } making{*this};
    if (makesShared_) core_.Pairs().pool.PauseOwner([this] { PumpWhileMaking(); });
    makingPairs_ = true;
    makingBegan_ = lastPump_;
    core_.MakePairs(pumps ? &makingStopped_ : helpStop_);
    // The early look judges the walk alone by the first words walked in
    // its time, not the table's (which the threads share): it is put off
    // by as long as the table took. (The deadline is not: past it, the
    // threads take over at once.)
    // The time to go is judged on the walk with the table alone.
    if (makesShared_ && earlyLook_) *earlyLook_ += std::chrono::steady_clock::now() - makingBegan_;
    if (deadline_) Mark(std::chrono::steady_clock::now());
    if (pumpError_) std::rethrow_exception(std::exchange(pumpError_, nullptr));
  }
  // A table of its own is made on the thread that passes the lines on: the
  // sink's pump about as often as elsewhere, so that the window stays live
  // (on one thread that can be most of a second). Told no, the table is
  // given up and the search stops, as at a level end; the sink's failure
  // gives it up too, and is its caller's once the making is over.
  void PumpWhileMaking() {
    const auto now = std::chrono::steady_clock::now();
    if (helping_.size() < helpers_ && now - makingBegan_ >= kHelpersAfter) StartHelpers();
    if (stopped_ || now - lastPump_ < kPumpInterval) return;
    lastPump_ = now;
    try {
      LevelEnd();
    } catch (...) {
      // (Still in the sink when it is thrown again: its failure, not the search's memory.)
      pumpError_ = std::current_exception();
      stopped_ = true;
    }
    if (stopped_) makingStopped_.store(true, std::memory_order_relaxed);
  }

  // Threads that help with the shared table's making, as many as the
  // system gives.
  void StartHelpers() {
    TaskPool& pool = core_.Pairs().pool;
    const std::atomic<bool>* stop = &makingStopped_;
    try {
      while (helping_.size() < helpers_) helping_.emplace_back([&pool, stop] { pool.Help(stop); });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    helpers_ = static_cast<unsigned>(helping_.size());
  }

  // --- Producing --------------------------------------------------------------

  // The last two levels from the pair table: at `depth`, the candidates from
  // `from` on that use up the letters alone, and the pairs whose first word is
  // from `from` on, merged in candidate order.
  void ProducePairs(std::int32_t e, std::size_t depth, std::int32_t from) {
    const PairTable<N>& table = core_.PairTableOf();
    const auto& entry = table.At(e);
    const std::int32_t* single = nullptr;
    const std::int32_t* singlesEnd = nullptr;
    if (entry.group >= 0) {
      const auto g = core_.Index(entry.group);
      single = core_.GroupFrom(g, from);
      singlesEnd = core_.groups.End(g);
    }
    // Pairs are ordered as their words are, and from a first word on.
    const std::uint32_t* pairs = table.Pairs();
    const std::uint32_t lowest = static_cast<std::uint32_t>(from) << 16;
    const std::size_t end = entry.end;  // (kept here: the sink's calls could change what memory holds)
    std::size_t p = entry.begin;
    if (end - p > 16) {
      p = static_cast<std::size_t>(std::lower_bound(pairs + p, pairs + end, lowest) - pairs);
    } else {
      while (p < end && pairs[p] < lowest) ++p;  // most entries hold a few pairs
    }
    std::int32_t inLine = -1;  // the first word of a pair now in the line
    for (;;) {
      if (stopped_) return;
      const bool pairLeft = p < end;
      if (single != singlesEnd && (!pairLeft || *single < PairTable<N>::First(pairs[p]))) {
        Emit(depth, *single++);
        inLine = -1;
      } else if (pairLeft) {
        if (PairTable<N>::First(pairs[p]) != inLine) {
          inLine = PairTable<N>::First(pairs[p]);
          SetPrefix(depth, inLine);
        }
        Emit(depth + 1, PairTable<N>::Second(pairs[p]));
        ++p;
      } else {
        break;
      }
    }
    LevelEnd();
  }

  // Produces the anagrams of choice `node` at `depth`, its walk beginning at
  // candidate `from`.
  void Produce(std::int32_t node, std::size_t depth, std::int32_t from) {
    if (node <= core_.pairBase) {
      ProducePairs(core_.pairBase - node, depth, from);
      return;
    }
    if (node <= kGroupBase) {
      const auto g = core_.Index(kGroupBase - node);
      const std::int32_t* last = core_.groups.End(g);
      for (const std::int32_t* first = core_.GroupFrom(g, from); first != last; ++first) {
        if (stopped_) return;
        Emit(depth, *first);
      }
      LevelEnd();
      return;
    }
    const std::int32_t* words = graph_.WordsOf(node);
    const std::int32_t* children = graph_.ChildrenOf(node);
    const std::size_t end = graph_.CountOf(node);
    std::size_t e = 0;
    if (!core_.keepOrderings)
      e = static_cast<std::size_t>(std::lower_bound(words, words + end, from) - words);
    for (; e < end; ++e) {
      if (stopped_) return;
      const std::int32_t c = words[e];
      const std::int32_t child = children[e];
      if (child == kComplete) {
        Emit(depth, c);
      } else {
        SetPrefix(depth, c);
        Produce(child, depth + 1, core_.Below(c));
      }
    }
    LevelEnd();
  }

  // --- The walks ----------------------------------------------------------------

  // The plain walk of the level at `depth` (its letters in core_.Pool(depth)),
  // producing as it goes: the same anagrams in the same order as the nodes.
  void Walk(std::size_t depth, std::int64_t left, const std::int32_t* parentFits, std::size_t parentCount) {
    typename Core::Level level;
    if (!core_.OpenWalk(depth, left, parentFits, parentCount, level)) return;
    const std::uint64_t* pool = core_.Pool(depth);
    const std::int32_t* fits = level.fits;
    const std::size_t kept = level.kept;
    std::uint64_t* childPool = core_.Pool(depth + 1);
    for (std::size_t i = 0; i < kept; ++i) {
      if (stopped_) return;
      const std::int32_t c = fits[i];
      const std::int64_t length = core_.pools.Length(c);
      if (length == left) {
        if (core_.ProducesAt(depth)) Emit(depth, c);
      } else if (level.extends && length >= level.shortestUseful) {
        core_.pools.Subtract(childPool, pool, core_.pools.Of(c));
        SetPrefix(depth, c);
        if (core_.IsDeepest(depth + 1)) {
          const std::int32_t g = core_.DeepestAfter(depth, level, c);
          if (Alive(g, c)) Produce(g, depth + 1, core_.Below(c));
        } else if (core_.keepOrderings) {
          Walk(depth + 1, left - length, fits, kept);
        } else {
          Walk(depth + 1, left - length, fits + i, kept - i);
        }
      }
    }
    if (!stopped_) LevelEnd();
  }

  // A first word's anagrams from the nodes made below it, or from the plain
  // walk past the search memory (the first word announced before).
  void NodesBelow(std::int32_t c) {
    const std::int64_t left = core_.sourceLength;
    const bool extends = core_.ExtendsAt(1, left);
    const std::int64_t length = core_.pools.Length(c);
    if (length == left) {
      if (core_.ProducesAt(1)) Emit(1, c);
    } else if (extends) {
      if (graph_.Size() > core_.memoLimit / 2) graph_.Clear();
      core_.pools.Subtract(core_.Pool(2), core_.Pool(1), core_.pools.Of(c));
      // When orderings are dropped the level below begins at this word
      // (in the list of all candidates, a candidate's position is itself).
      const auto at = core_.Index(core_.Below(c));
      SetPrefix(1, c);
      const std::int64_t before = results_;
      const std::int64_t given = skip_;  // (passed on before this walk, if resumed)
      const std::int32_t child =
          BuildBelowFirst(c, left - length, core_.all.data() + at, core_.all.size() - at);
      if (stopped_ || child == kStopped) return;  // seen at the next candidate, as any stop
      if (child == kOverBudget) {
        // The plain walk gives the first word's anagrams again from its
        // first, passing over those given while its nodes were made.
        graph_.Clear();
        skip_ = given + (results_ - before);
        Walk(2, left - length, core_.all.data() + at, core_.all.size() - at);
        skip_ = 0;
      }
    }
  }

  // A first word's anagrams when at most four words are allowed and
  // orderings are dropped: the first word and the pairs it begins, in the
  // order found, are the walk's first two words, and the table gives the rest
  // of the line for the letters they leave. The same lines in the same order
  // as the walk over all candidates.
  void PairsBelow(std::int32_t c) {
    const std::int64_t left = core_.sourceLength;
    const std::int64_t length = core_.pools.Length(c);
    if (length == left) {
      if (core_.ProducesAt(1)) Emit(1, c);
      return;
    }
    if (!core_.ExtendsAt(1, left)) return;
    SetPrefix(1, c);
    const std::int64_t after = left - length;
    const bool extends = core_.ExtendsAt(2, after);
    const PairTable<N>& table = core_.PairTableOf();
    const std::uint16_t* seconds = table.SecondsOf(c);
    const std::size_t kept = table.SecondCount(c);
    for (std::size_t i = 0; i < kept; ++i) {
      if (stopped_) break;  // seen at the next candidate, as any stop
      const std::int32_t b = seconds[i];
      const std::int64_t length2 = core_.pools.Length(b);
      if (length2 == after) {
        if (core_.ProducesAt(2)) Emit(2, b);
      } else if (extends) {
        const std::int32_t e = table.RestAfter(c, i, b);
        if (e >= 0) {
          SetPrefix(2, b);
          ProducePairs(e, 3, b);
        }
      }
    }
    if (!stopped_) LevelEnd();
  }

  SearchSink& sink_;
  Core core_;
  Graph graph_;  // (emptied between first words once past half the search memory)
  LineBuilder line_;
  bool pairsWanted_ = false;     // and not tried yet
  std::int64_t firstWords_ = 0;  // walked, here
  bool usePairs_ = false;
  bool helpsMaking_ = false;
  bool makesShared_ = false;  // the shared pair table, on the thread that passes the lines on
  unsigned helpers_ = 0;      // threads that may help making it
  std::vector<std::thread> helping_;
  std::chrono::steady_clock::time_point makingBegan_;
  bool makingPairs_ = false;
  bool pairsAtOnce_ = false;
  const std::atomic<bool>* helpStop_ = nullptr;
  std::atomic<bool> makingStopped_{false};  // the own table's making, told no in a pump
  std::chrono::steady_clock::time_point lastPump_;
  std::exception_ptr pumpError_;  // the sink's, in a pump while the table was made
  std::optional<std::chrono::steady_clock::time_point> deadline_;  // of RunFor
  std::optional<std::chrono::steady_clock::time_point> earlyLook_;
  std::chrono::steady_clock::time_point markTime_;  // the time to go is judged from here
  std::int64_t markWords_ = 0;                      // and the first words walked by then
  std::uint32_t levelEnds_ = 0;
  bool paused_ = false;  // stopped at the deadline, within a first word

  std::int64_t results_ = 0;
  std::int64_t skip_ = 0;  // anagrams the walk passes over, given already
  bool stopped_ = false;
  bool inSink_ = false;  // in a sink call (whose own failure is not the search's)
};

}  // namespace kl::search
