// The anagram search: the walks. It gives exactly the anagrams, in exactly the
// order, of a depth-first walk that tries every candidate at every depth
// against the letters left (the first word varying slowest), and makes the
// same calls at depth 1, but does far less work:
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
// - On several threads, workers with searchers of their own walk first words
//   ahead into buffers (ordered_chunks.h; only counted when the sink takes
//   no text, as their words' numbers when it takes those) and the calling
//   thread passes the lines on in the walk's order and makes every sink call. The workers share what one
//   learns that serves the others: the nodes (shared_graph.h), the covering test's memo (cover_memo.h) and
//   the pair table.
//
// The sink decides whether the search goes on, at the points where the plain
// walk would learn of a stop: after each anagram (the result limit, a failed
// write), at the end of a level (OnLevelEnd, where the window's events are
// processed: every node made or walked ends one) and at each first-level
// candidate's announcement.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "search/cover_memo.h"
#include "search/coverings.h"
#include "search/fitting.h"
#include "search/letter_groups.h"
#include "search/letter_sets.h"
#include "search/node_graph.h"
#include "search/ordered_chunks.h"
#include "search/pair_table.h"
#include "search/pool_layout.h"
#include "search/search.h"
#include "search/shared_graph.h"
#include "search/task_pool.h"

namespace kl {
namespace {

using search::LetterGroups;
using search::LetterSets;
using search::NodeGraph;
using search::PairTable;
using search::PoolLayout;
using search::Pools;

/// Where the walk on one thread first stopped for the threads: first word
/// `from` next (-1: the search is over), announced already when `given`
/// (then its first `given` lines are passed on too).
struct Handover {
  std::int32_t from = -1;
  std::optional<std::int64_t> given;
};

// The pair table of a search, made at most once, and how far it is. On
// several threads the workers share one: the first whose time for it comes
// makes it, and the others whose time comes help (pool), rather than search
// far slower without it.
template <std::size_t N>
struct PairsOnce {
  enum State : int { kNotTried, kMaking, kMade, kFailed };
  PairsOnce(const Pools<N>& pools, const LetterGroups<N>& groups, std::size_t lanes = 1)
      : table(pools, groups), pool(lanes) {}

  /// Makes the table for the letters `source`, the second words found
  /// through `sets` among `all` (only read, from every lane at once); the
  /// state says how it went. Given up (failed) once `*abandon` is set.
  void Make(const Pools<N>& pools, LetterSets& sets, const std::vector<std::int32_t>& all,
            const std::uint64_t* source, bool singles, std::size_t budget, const std::atomic<bool>* abandon) {
    std::vector<std::vector<std::uint64_t>> scratch(pool.Lanes());
    const auto secondWords = [&](std::size_t lane, std::int32_t a, const std::uint64_t* rest,
                                 std::int32_t* out) {
      std::vector<std::uint64_t>& own = scratch[lane];
      own.resize(std::max<std::size_t>(sets.ScratchWords(), 1));
      return search::FitsOf(pools, sets, all, rest, all.data() + a, all.data() + all.size(), out, own.data());
    };
    bool made = false;
    try {
      made = table.Build(source, singles, budget, secondWords, pool, abandon);
    } catch (const std::bad_alloc&) {
      table.Release();
    }
    state.store(made ? kMade : kFailed, std::memory_order_release);
    pool.Close();
  }

  PairTable<N> table;
  std::atomic<int> state{kNotTried};
  search::TaskPool pool;
};

// N is the number of 64-bit words of a pool, or 0 for a number known only at
// run time (sources with very many different letters or very many repeats).
template <std::size_t N, class Graph = NodeGraph<N>, class CoverMemo = search::LocalCoverMemo<N>>
class Searcher {
public:
  /// `makeGraph(pools)` gives the graph that keeps the nodes and
  /// `makeMemo(pools)` the memo of the covering test; `pairs`, when given,
  /// is the pair table shared with other searchers (made on tables equal to
  /// this one's).
  template <class MakeGraph, class MakeMemo>
  Searcher(const WordStore& candidates, std::string_view source, const PoolLayout& layout,
           const SearchLimits& limits, SearchSink& sink, std::size_t memoLimit, MakeGraph makeGraph,
           MakeMemo makeMemo, PairsOnce<N>* pairs)
      : candidates_(candidates),
        sink_(sink),
        sourceLength_(static_cast<std::int64_t>(source.size())),
        minWords_(limits.MinWords),
        // Every word has at least one letter, so no anagram has more words
        // than the source has letters; this also keeps the depth finite.
        maxWords_(static_cast<std::int32_t>(std::min<std::int64_t>(limits.MaxWords, sourceLength_))),
        minWordLength_(limits.MinWordLength),
        toista_(limits.Toista),
        memoLimit_(memoLimit),
        pools_(candidates, layout),
        groups_(pools_),
        sets_(layout.fields, pools_.Data(), pools_.Words(), pools_.LettersData(), pools_.Count()),
        graph_(makeGraph(pools_)),
        coverings_(pools_, groups_, sets_, all_, makeMemo(pools_)) {
    if (pairs == nullptr) {
      ownPairs_ = std::make_unique<PairsOnce<N>>(pools_, groups_);
      ownPairs_->pool.PauseOwner([this] { PumpWhileMaking(); });
      pairs = ownPairs_.get();
    }
    pairs_ = pairs;
    const std::int32_t count = pools_.Count();
    const std::size_t levels = static_cast<std::size_t>(std::max(maxWords_, 1)) + 2;
    lists_.resize(levels);
    edgeScratch_.resize(levels);
    childScratch_.resize(levels);
    levelPools_.resize(levels * pools_.Words());
    prefixEnds_.assign(levels, 0);
    chosen_.assign(levels, 0);
    takesWords_ = sink_.TakesText() && sink_.TakesWords();
    all_.resize(static_cast<std::size_t>(count));
    for (std::int32_t c = 0; c < count; ++c) all_[static_cast<std::size_t>(c)] = c;
    layout.Pack(source, Pool(1));
    pairBase_ = kGroupBase - static_cast<std::int32_t>(groups_.Count());
    // The last two words come from the pair table when orderings are dropped
    // and there is a level above them; with too little memory for the table,
    // the nodes and the group lookups find them as they find every other word.
    // The table is made only once the first line is out (or a few first
    // words have given none): making it may take longer than finding that
    // line without it.
    pairsWanted_ = !toista_ && maxWords_ >= 4 && minWords_ <= maxWords_;
    // The longest line: every source letter, and a space between words.
    line_.resize(static_cast<std::size_t>(sourceLength_) * 2 + kShortWord);
  }

  std::int64_t Run() {
    WalkFrom(0);
    return results_;
  }
  /// Run for about `alone`, then stop at the next level end, even within a
  /// first word (one can take most of a second): where the walk stopped, or
  /// from -1 when the search is over (Results() then is its result). Stops
  /// after a fifth of that already when by then it has not walked a
  /// twentieth of the first words (whose first are the longest): such a
  /// search is far from its end, and the threads that take it over gain
  /// the rest of the time.
  Handover RunFor(std::chrono::steady_clock::duration alone) {
    const auto now = std::chrono::steady_clock::now();
    deadline_ = now + alone;
    earlyLook_ = now + alone / 5;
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
    if (maxWords_ == 4 && PairsReady()) {
      PairsBelow(c);
    } else {
      NodesBelow(c);
    }
    skip_ = 0;
  }
  std::int32_t CandidateCount() const { return pools_.Count(); }
  /// No pair table: for the search on one thread that threads may follow,
  /// whose workers make the table together (made here, it would hold up
  /// the lines, and the window, for as long as it takes).
  void LeavePairsToThreads() { pairsWanted_ = false; }
  /// Long tests give up once `*stop` is set (the search then stops at its next level end).
  void StopWhen(const std::atomic<bool>* stop) { coverings_.StopWhen(stop); }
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
  // A choice leads to one of: a node (its index), the last word (kComplete), a
  // group of candidates that use up every letter left (kGroupBase - group), an
  // entry of the pair table (pairBase_ - entry), or nothing (kDead). Build
  // also answers kStopped and kOverBudget.
  static constexpr std::int32_t kComplete = -1;
  static constexpr std::int32_t kStopped = -2;
  static constexpr std::int32_t kDead = -3;
  static constexpr std::int32_t kOverBudget = -4;
  static constexpr std::int32_t kGroupBase = -5;
  static constexpr std::size_t kShortWord = 16;
  static constexpr std::int64_t kFirstWordsBeforePairs = 16;
  static constexpr std::int32_t kEarlyShare = 20;  // of the first words walked by the early look

  static std::size_t Index(std::int32_t c) { return static_cast<std::size_t>(c); }

  // The first words from `from` on, each announced; with a deadline, where
  // the walk stopped when it came (from -1: the search is over).
  Handover WalkFrom(std::size_t from) {
    for (std::size_t i = from; i < all_.size(); ++i) {
      if (Overdue()) return {static_cast<std::int32_t>(i), std::nullopt};
      if (!AnnounceFirstWord()) return {};
      const std::int64_t before = results_;
      FirstWord(all_[i]);
      if (paused_) return {static_cast<std::int32_t>(i), results_ - before};
    }
    LevelEnd();
    return {};
  }
  // The walk alone's time is up at its deadline, or at its early look when
  // it has walked too few first words by then to end within its time.
  bool Overdue() {
    if (!deadline_ || stopped_) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= *deadline_) return true;
    if (!earlyLook_ || now < *earlyLook_) return false;
    earlyLook_.reset();
    return (firstWords_ - 1) * kEarlyShare < pools_.Count();
  }
  std::uint64_t* Pool(std::size_t depth) { return &levelPools_[depth * pools_.Words()]; }

  // --- Rules of the limits --------------------------------------------------

  bool ProducesAt(std::size_t depth) const { return static_cast<std::int64_t>(depth) >= minWords_; }
  // The extending branch's tests: a deeper level exists, and the letters left
  // are not fewer than the fewest words still needed could take.
  bool ExtendsAt(std::size_t depth, std::int64_t left) const {
    const std::int64_t needed =
        (static_cast<std::int64_t>(minWords_) - static_cast<std::int64_t>(depth)) * minWordLength_;
    return static_cast<std::int64_t>(depth) < maxWords_ && left >= needed;
  }
  // The pruning test: the words still allowed from `depth` on, none longer
  // than `longest`, can cover `left` letters...
  std::int64_t WordsAllowed(std::size_t depth) const {
    return static_cast<std::int64_t>(maxWords_) - static_cast<std::int64_t>(depth) + 1;
  }
  bool CanCover(std::size_t depth, std::int64_t left, const std::uint64_t* pool,
                const search::Reach& reach) const {
    return reach.longest * WordsAllowed(depth) >= left && search::HoldsAllLetters(pools_, pool, reach);
  }
  // ...and a shorter word than this leaves more than the words still allowed
  // after it could use up.
  std::int64_t ShortestUseful(std::size_t depth, std::int64_t left, std::int64_t longest) const {
    return left - (WordsAllowed(depth) - 1) * longest;
  }

  // --- The sink ---------------------------------------------------------------

  // The line is built in place: the words chosen above `depth` stay in the
  // buffer, and each level writes its word after them.
  std::size_t Put(std::size_t depth, std::int32_t c) {
    std::size_t at = prefixEnds_[depth - 1];
    if (depth > 1) line_[at++] = ' ';
    const std::string_view word = candidates_.At(c);
    // Most words are short: one fixed move, the bytes after the word being
    // written over by the next word or left unused past the line's end.
    static_assert(WordStore::kSlack >= kShortWord);
    if (word.size() <= kShortWord) {
      std::memcpy(line_.data() + at, word.data(), kShortWord);
    } else {
      std::memcpy(line_.data() + at, word.data(), word.size());
    }
    return at + word.size();
  }
  // (A sink that takes the words' numbers gets the words chosen, and no text is built.)
  void SetPrefix(std::size_t depth, std::int32_t c) {
    chosen_[depth] = c;
    if (!takesWords_) prefixEnds_[depth] = Put(depth, c);
  }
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
    bool goOn = false;
    if (takesWords_) {
      chosen_[depth] = c;
      goOn = sink_.OnAnagramWords(results_, std::span<const std::int32_t>(chosen_.data() + 1, depth));
    } else {
      const std::size_t end = Put(depth, c);
      goOn = sink_.OnAnagram(results_, std::string_view(line_.data(), end));
    }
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
    if (deadline_ && ++levelEnds_ % kLookEvery == 0 && Overdue()) paused_ = stopped_ = true;
  }
  // Before each first word, as in the plain walk: the announcement, which may
  // say no. False when the search ends there.
  bool AnnounceFirstWord() {
    if (!sink_.OnFirstLevelCandidate(results_)) stopped_ = true;
    return !stopped_;
  }

  // --- Fitting candidates ---------------------------------------------------

  // The candidates of [first, last) that fit `pool`, in their order, written
  // to `out`; returns how many.
  std::size_t FitsOf(const std::uint64_t* pool, const std::int32_t* first, const std::int32_t* last,
                     std::int32_t* out) {
    return search::FitsOf(pools_, sets_, all_, pool, first, last, out);
  }
  // The fitting candidates of the level at `depth`, in lists_[depth].
  std::size_t LevelFits(std::size_t depth, const std::uint64_t* pool, const std::int32_t* first,
                        const std::int32_t* last) {
    return search::FitsInto(lists_[depth], pools_, sets_, all_, pool, first, last);
  }

  // --- Choices --------------------------------------------------------------

  // True when the choice's anagrams from candidate `from` on are not none.
  bool Alive(std::int32_t node, std::int32_t from) const {
    if (node == kDead) return false;
    if (node <= pairBase_) return pairs_->table.At(pairBase_ - node).lastFirst >= from;
    if (node <= kGroupBase) {
      const auto g = Index(kGroupBase - node);
      return toista_ || *(groups_.End(g) - 1) >= from;
    }
    const std::size_t count = graph_.CountOf(node);
    if (count == 0) return false;
    return toista_ || graph_.WordsOf(node)[count - 1] >= from;
  }
  // The deepest level's choice for `pool` (whose linear hash is `hash`): the
  // group of candidates with exactly these letters.
  std::int32_t Deepest(std::size_t depth, const std::uint64_t* pool, std::uint64_t hash) const {
    if (!ProducesAt(depth)) return kDead;
    const std::int32_t g = groups_.Find(pool, hash);
    return g < 0 ? kDead : kGroupBase - g;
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
    if (static_cast<std::int64_t>(depth) == maxWords_) {
      found = Deepest(depth, pool, pools_.LinearHash(pool));
    } else if (static_cast<std::int64_t>(depth) + 1 == maxWords_ && PairsReady()) {
      const std::int32_t e = pairs_->table.Find(pool);
      found = e < 0 ? kDead : pairBase_ - e;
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
    if (graph_.Size() > memoLimit_) return kOverBudget;

    const std::int32_t made = MakeChoices(pool, left, depth, parentFits, parentCount, older);
    if (made != 0) return made;
    std::vector<std::int32_t>& words = edgeScratch_[depth];
    std::vector<std::int32_t>& children = childScratch_[depth];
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
        graph_.Add(pool, depth, hash, toista_ ? 0 : from, words.data(), children.data(), words.size());
    LevelEnd();
    return stopped_ ? kStopped : id;
  }

  // The choices of a new node before those of `older` (if any), into the
  // scratch lists of `depth`: each fitting candidate that ends the line or
  // leads to a live choice below, its anagrams produced on the way. 0, or
  // kStopped or kOverBudget from below.
  std::int32_t MakeChoices(const std::uint64_t* pool, std::int64_t left, std::size_t depth,
                           const std::int32_t* first, std::size_t parentCount, std::int32_t older) {
    std::vector<std::int32_t>& words = edgeScratch_[depth];
    std::vector<std::int32_t>& children = childScratch_[depth];
    words.clear();
    children.clear();
    if (WordsAllowed(depth) >= 3 && !coverings_.Possible(pool, left, WordsAllowed(depth))) return 0;
    const std::int32_t* last = first + parentCount;
    const bool childDeepest = static_cast<std::int64_t>(depth) + 1 == maxWords_;
    const std::int32_t olderStart =
        older >= 0 ? graph_.StartOf(older) : std::numeric_limits<std::int32_t>::max();
    // Below the level above the deepest no list is handed down, so only the
    // choices to be made need testing.
    if (older >= 0 && childDeepest) last = std::lower_bound(first, last, olderStart);
    const std::size_t kept = LevelFits(depth, pool, first, last);
    const std::int32_t* fits = lists_[depth].data();
    const search::Reach reach = search::ReachOf(pools_, fits, kept);
    const std::int64_t longest = reach.longest;
    // (With an older node the list may be cut short, so its longest word
    // says nothing of the words after it.)
    if (older < 0 && !CanCover(depth, left, pool, reach)) return 0;
    const bool extends = ExtendsAt(depth, left);
    const std::int64_t shortestUseful = older >= 0 ? 0 : ShortestUseful(depth, left, longest);
    std::uint64_t* childPool = Pool(depth + 1);
    const std::uint64_t poolHash = pools_.LinearHash(pool);
    for (std::size_t i = 0; i < kept; ++i) {
      const std::int32_t c = fits[i];
      if (c >= olderStart) break;
      const std::int64_t length = pools_.Length(c);
      if (length == left) {
        if (ProducesAt(depth)) {
          words.push_back(c);
          children.push_back(kComplete);
          Emit(depth, c);
          if (stopped_) return kStopped;
        }
      } else if (extends && length >= shortestUseful) {
        pools_.Subtract(childPool, pool, pools_.Of(c));
        std::int32_t child;
        if (!childDeepest) {
          SetPrefix(depth, c);
          child = toista_ ? Build(childPool, left - length, depth + 1, 0, fits, kept)
                          : Build(childPool, left - length, depth + 1, c, fits + i, kept - i);
        } else {
          // The deepest level, looked up here rather than made.
          child = Deepest(depth + 1, childPool, poolHash - groups_.HashOf(c));
          if (Alive(child, c)) {
            SetPrefix(depth, c);
            Produce(child, depth + 1, toista_ ? 0 : c);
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
      return Build(Pool(2), left, 2, toista_ ? 0 : c, fits, count);
    } catch (const std::bad_alloc&) {
      if (inSink_) throw;  // the sink's own failure is its caller's
      memoLimit_ = std::min(memoLimit_, graph_.Size() / 2);
      graph_.Release();
      return kOverBudget;
    }
  }

  // True when the pair table is there, made now if it is wanted, was not
  // tried yet and its time has come. While another thread makes it, a
  // searcher that helps does, and one that does not goes on without it.
  bool PairsReady() {
    if (!pairsWanted_) return usePairs_;
    int state = pairs_->state.load(std::memory_order_acquire);
    if (state == PairsOnce<N>::kNotTried) {
      if (!pairsAtOnce_ && results_ == 0 && firstWords_ <= kFirstWordsBeforePairs) return false;
      if (pairs_->state.compare_exchange_strong(state, PairsOnce<N>::kMaking, std::memory_order_acquire)) {
        BuildPairTable();
        state = pairs_->state.load(std::memory_order_acquire);
      }
    }
    // (Another's making is helped at once: the time it waits for is its.)
    if (state == PairsOnce<N>::kMaking && helpsMaking_) {
      pairs_->pool.Help(helpStop_);
      state = pairs_->state.load(std::memory_order_acquire);
    }
    if (state == PairsOnce<N>::kMade || state == PairsOnce<N>::kFailed) {
      pairsWanted_ = false;
      usePairs_ = state == PairsOnce<N>::kMade;
    }
    return usePairs_;
  }
  void BuildPairTable() {
    const std::size_t budget = search::PairTableBudget(memoLimit_, maxWords_);
    const bool singles = ProducesAt(static_cast<std::size_t>(maxWords_) - 1);
    lastPump_ = std::chrono::steady_clock::now();
    pairs_->Make(pools_, sets_, all_, Pool(1), singles, budget, ownPairs_ ? &makingStopped_ : helpStop_);
    if (pumpError_) std::rethrow_exception(std::exchange(pumpError_, nullptr));
  }
  // A table of its own is made on the thread that passes the lines on: the
  // sink's pump about as often as elsewhere, so that the window stays live
  // (on one thread that can be most of a second). Told no, the table is
  // given up and the search stops, as at a level end; the sink's failure
  // gives it up too, and is its caller's once the making is over.
  void PumpWhileMaking() {
    const auto now = std::chrono::steady_clock::now();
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

  // --- Producing --------------------------------------------------------------

  // The last two levels from the pair table: at `depth`, the candidates from
  // `from` on that use up the letters alone, and the pairs whose first word is
  // from `from` on, merged in candidate order.
  void ProducePairs(std::int32_t e, std::size_t depth, std::int32_t from) {
    const PairTable<N>& table = pairs_->table;
    const auto& entry = table.At(e);
    const std::int32_t* single = nullptr;
    const std::int32_t* singlesEnd = nullptr;
    if (entry.group >= 0) {
      const auto g = Index(entry.group);
      single = std::lower_bound(groups_.Begin(g), groups_.End(g), from);
      singlesEnd = groups_.End(g);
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
    if (node <= pairBase_) {
      ProducePairs(pairBase_ - node, depth, from);
      return;
    }
    if (node <= kGroupBase) {
      const auto g = Index(kGroupBase - node);
      const std::int32_t* first = groups_.Begin(g);
      const std::int32_t* last = groups_.End(g);
      if (!toista_) first = std::lower_bound(first, last, from);
      for (; first != last; ++first) {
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
    if (!toista_) e = static_cast<std::size_t>(std::lower_bound(words, words + end, from) - words);
    for (; e < end; ++e) {
      if (stopped_) return;
      const std::int32_t c = words[e];
      const std::int32_t child = children[e];
      if (child == kComplete) {
        Emit(depth, c);
      } else {
        SetPrefix(depth, c);
        Produce(child, depth + 1, toista_ ? 0 : c);
      }
    }
    LevelEnd();
  }

  // --- The walks ----------------------------------------------------------------

  // The plain walk of the level at `depth` (its letters in Pool(depth)),
  // producing as it goes: the same anagrams in the same order as the nodes.
  void Walk(std::size_t depth, std::int64_t left, const std::int32_t* parentFits, std::size_t parentCount) {
    const std::uint64_t* pool = Pool(depth);
    const std::size_t kept = LevelFits(depth, pool, parentFits, parentFits + parentCount);
    const std::int32_t* fits = lists_[depth].data();
    const search::Reach reach = search::ReachOf(pools_, fits, kept);
    const std::int64_t longest = reach.longest;
    if (!CanCover(depth, left, pool, reach) ||
        (WordsAllowed(depth) >= 3 && !coverings_.Possible(pool, left, WordsAllowed(depth))))
      return;
    const bool extends = ExtendsAt(depth, left);
    const std::int64_t shortestUseful = ShortestUseful(depth, left, longest);
    const std::uint64_t poolHash = pools_.LinearHash(pool);
    std::uint64_t* childPool = Pool(depth + 1);
    for (std::size_t i = 0; i < kept; ++i) {
      if (stopped_) return;
      const std::int32_t c = fits[i];
      const std::int64_t length = pools_.Length(c);
      if (length == left) {
        if (ProducesAt(depth)) Emit(depth, c);
      } else if (extends && length >= shortestUseful) {
        pools_.Subtract(childPool, pool, pools_.Of(c));
        SetPrefix(depth, c);
        if (static_cast<std::int64_t>(depth) + 1 == maxWords_) {
          const std::int32_t g = Deepest(depth + 1, childPool, poolHash - groups_.HashOf(c));
          if (Alive(g, c)) Produce(g, depth + 1, toista_ ? 0 : c);
        } else if (toista_) {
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
    const std::int64_t left = sourceLength_;
    const bool extends = ExtendsAt(1, left);
    const std::int64_t length = pools_.Length(c);
    if (length == left) {
      if (ProducesAt(1)) Emit(1, c);
    } else if (extends) {
      if (graph_.Size() > memoLimit_ / 2) graph_.Clear();
      pools_.Subtract(Pool(2), Pool(1), pools_.Of(c));
      // When orderings are dropped the level below begins at this word
      // (in the list of all candidates, a candidate's position is itself).
      const auto at = Index(toista_ ? 0 : c);
      SetPrefix(1, c);
      const std::int64_t before = results_;
      const std::int64_t given = skip_;  // (passed on before this walk, if resumed)
      const std::int32_t child = BuildBelowFirst(c, left - length, all_.data() + at, all_.size() - at);
      if (stopped_ || child == kStopped) return;  // seen at the next candidate, as any stop
      if (child == kOverBudget) {
        // The plain walk gives the first word's anagrams again from its
        // first, passing over those given while its nodes were made.
        graph_.Clear();
        skip_ = given + (results_ - before);
        Walk(2, left - length, all_.data() + at, all_.size() - at);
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
    const std::int64_t left = sourceLength_;
    const std::int64_t length = pools_.Length(c);
    if (length == left) {
      if (ProducesAt(1)) Emit(1, c);
      return;
    }
    if (!ExtendsAt(1, left)) return;
    SetPrefix(1, c);
    const std::int64_t after = left - length;
    const bool extends = ExtendsAt(2, after);
    const PairTable<N>& table = pairs_->table;
    const std::uint16_t* seconds = table.SecondsOf(c);
    const std::size_t kept = table.SecondCount(c);
    for (std::size_t i = 0; i < kept; ++i) {
      if (stopped_) break;  // seen at the next candidate, as any stop
      const std::int32_t b = seconds[i];
      const std::int64_t length2 = pools_.Length(b);
      if (length2 == after) {
        if (ProducesAt(2)) Emit(2, b);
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

  const WordStore& candidates_;
  SearchSink& sink_;
  const std::int64_t sourceLength_;
  const std::int32_t minWords_;
  const std::int32_t maxWords_;
  const std::int64_t minWordLength_;
  const bool toista_;
  // Choices and nodes kept at most; the graph is emptied between first words
  // once past half of it.
  std::size_t memoLimit_;

  Pools<N> pools_;
  LetterGroups<N> groups_;
  LetterSets sets_;
  Graph graph_;
  search::Coverings<N, CoverMemo> coverings_;
  std::unique_ptr<PairsOnce<N>> ownPairs_;  // when not shared
  PairsOnce<N>* pairs_ = nullptr;
  bool pairsWanted_ = false;     // and not tried yet
  std::int64_t firstWords_ = 0;  // walked, here
  bool usePairs_ = false;
  bool helpsMaking_ = false;
  bool pairsAtOnce_ = false;
  const std::atomic<bool>* helpStop_ = nullptr;
  std::atomic<bool> makingStopped_{false};  // the own table's making, told no in a pump
  std::chrono::steady_clock::time_point lastPump_;
  std::exception_ptr pumpError_;  // the sink's, in a pump while the table was made
  std::optional<std::chrono::steady_clock::time_point> deadline_;  // of RunFor
  std::optional<std::chrono::steady_clock::time_point> earlyLook_;
  std::uint32_t levelEnds_ = 0;
  bool paused_ = false;  // stopped at the deadline, within a first word
  std::int32_t pairBase_ = kGroupBase;

  std::vector<std::int32_t> all_;                 // every candidate, in order
  std::vector<std::vector<std::int32_t>> lists_;  // per depth: the candidates that fit its pool
  std::vector<std::vector<std::int32_t>> edgeScratch_;
  std::vector<std::vector<std::int32_t>> childScratch_;
  std::vector<std::uint64_t> levelPools_;  // per depth: its letters left
  std::vector<std::size_t> prefixEnds_;    // per depth: where its word ends in the line
  std::string line_;
  std::vector<std::int32_t> chosen_;  // per depth: its word
  bool takesWords_ = false;           // the sink takes the words' numbers, not the line

  std::int64_t results_ = 0;
  std::int64_t skip_ = 0;  // anagrams the walk passes over, given already
  bool stopped_ = false;
  bool inSink_ = false;  // in a sink call (whose own failure is not the search's)
};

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
constexpr std::size_t kWorkerRoom = std::size_t{96} << 20;

struct ThreadsEnd {
  enum How { kNotRun, kDone, kOutOfMemory } how = kNotRun;
  std::int64_t results = 0;
  std::int32_t at = 0;     // out of memory: the first word being passed on,
  std::int64_t given = 0;  // and how many of its lines were
};

// What the searchers of a search on several threads share.
template <std::size_t N>
struct SharedTables {
  /// `lanes`: the threads that may make the pair table together.
  SharedTables(const WordStore& candidates, const PoolLayout& layout, std::size_t lanes)
      : pools(candidates, layout), groups(pools), pairs(pools, groups, lanes) {}

  Pools<N> pools;
  LetterGroups<N> groups;
  PairsOnce<N> pairs;
};

template <std::size_t N>
ThreadsEnd SearchOnThreads(const WordStore& candidates, std::string_view source, const PoolLayout& layout,
                           const SearchLimits& limits, SearchSink& sink, std::size_t memoLimit,
                           unsigned threads, SharedTables<N>& tables, const Handover& start,
                           std::int64_t resultsBefore) {
  const std::int32_t from = start.from;
  const std::int64_t fromGiven = start.given.value_or(0);
  using search::OrderedChunks;
  using Graph = search::SharedGraph<N>;
  using Memo = search::SharedCoverMemo<N>;
  threads = std::min(threads, Graph::kMaxWorkers);
  std::unique_ptr<Graph> graph;
  std::unique_ptr<Memo> memo;
  try {
    graph = std::make_unique<Graph>(tables.pools, memoLimit, threads);
    // A full memo is emptied where the graph is, between first words.
    memo = std::make_unique<Memo>(tables.pools, search::CoverMemoEntries(memoLimit),
                                  [&] { graph->ClearSoon(); });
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
      std::unique_ptr<search::ChunkSink> chunkSink;
      using WorkerSearcher = Searcher<N, typename Graph::View, typename Memo::View>;
      std::unique_ptr<WorkerSearcher> searcher;
      try {
        chunkSink = std::make_unique<search::ChunkSink>(chunks, blank, words);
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
      if (!search::RoomFor(kWorkerRoom))
        throw std::system_error(std::make_error_code(std::errc::not_enough_memory));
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
                            : sink.OnAnagrams(results + 1, block.bytes, block.ends);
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

template <std::size_t N>
std::int64_t SearchWith(const WordStore& candidates, std::string_view source, const PoolLayout& layout,
                        const SearchLimits& limits, SearchSink& sink, std::size_t memoLimit) {
  const unsigned threads = limits.Threads > 0 ? static_cast<unsigned>(limits.Threads)
                                              : std::max(1u, std::thread::hardware_concurrency());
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
  // On this thread alone first: most searches end before threads would pay.
  Handover start{0, std::nullopt};
  std::int64_t results = 0;
  if (limits.OneThreadMs > 0) {
    const auto alone = oneThread();
    alone->LeavePairsToThreads();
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
  std::unique_ptr<SharedTables<N>> tables;
  try {
    tables = std::make_unique<SharedTables<N>>(candidates, layout, std::size_t{threads});
  } catch (const std::bad_alloc&) {
    return aloneFromStart();
  }
  SharedTables<N>* t = tables.get();
  const ThreadsEnd end =
      SearchOnThreads<N>(candidates, source, layout, limits, sink, memoLimit, threads, *t, start, results);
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
