#pragma once
// What the listing (searcher.h) and the count (count.cpp) share, so that the
// count is the number of lines listed: the rules the limits make at each
// level, what a node's choice leads to, the tables made from the candidates
// (their pools, groups, letter sets and the covering test), each depth's
// scratch, and the pair table, made once. Written here once, a rule cannot
// drift between the two walks.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/search_sink.h"
#include "search/cover_memo.h"
#include "search/coverings.h"
#include "search/fitting.h"
#include "search/letter_groups.h"
#include "search/letter_sets.h"
#include "search/pair_table.h"
#include "search/pool_layout.h"
#include "search/task_pool.h"
#include "word_store.h"

namespace kl::search {

// The threads a search or a count runs on: as many as asked for, or one per
// core when none was named.
inline unsigned ThreadsOf(const SearchLimits& limits) {
  return limits.Threads > 0 ? static_cast<unsigned>(limits.Threads)
                            : std::max(1u, std::thread::hardware_concurrency());
}

// A choice leads to one of: a node (its index), the last word (kComplete), a
// group of candidates that use up every letter left (kGroupBase - group), an
// entry of the pair table (PairBase() - entry), or nothing (kDead). Making a
// node also answers kStopped (the listing's sink said no) and kOverBudget
// (past the search memory).
inline constexpr std::int32_t kComplete = -1;
inline constexpr std::int32_t kStopped = -2;
inline constexpr std::int32_t kDead = -3;
inline constexpr std::int32_t kOverBudget = -4;
inline constexpr std::int32_t kGroupBase = -5;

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
      return FitsOf(pools, sets, all, rest, all.data() + a, all.data() + all.size(), out, own.data());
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
  TaskPool pool;
};

// N is the number of 64-bit words of a pool, or 0 for a number known only at
// run time (sources with very many different letters or very many repeats).
template <std::size_t N, class CoverMemo = LocalCoverMemo<N>>
class WalkCore {
public:
  /// A level's fitting candidates (in lists[depth]) and what the limits make
  /// of them.
  struct Level {
    const std::int32_t* fits = nullptr;
    std::size_t kept = 0;
    bool extends = false;             // a deeper level may follow
    std::int64_t shortestUseful = 0;  // a shorter word leaves too much for the words after it
    std::uint64_t poolHash = 0;       // the level's letters' linear hash
  };

  /// `makeMemo(pools)` gives the memo of the covering test; `pairs`, when
  /// given, is the pair table shared with other walks (made on tables equal
  /// to this one's), else the core makes its own.
  template <class MakeMemo>
  WalkCore(const WordStore& candidates, std::string_view source, const PoolLayout& layout,
           const SearchLimits& limits, std::size_t searchMemory, MakeMemo makeMemo, PairsOnce<N>* pairs)
      : sourceLength(static_cast<std::int64_t>(source.size())),
        minWords(limits.MinWords),
        // Every word has at least one letter, so no anagram has more words
        // than the source has letters; this also keeps the depth finite.
        maxWords(static_cast<std::int32_t>(std::min<std::int64_t>(limits.MaxWords, sourceLength))),
        minWordLength(limits.MinWordLength),
        keepOrderings(limits.KeepOrderings),
        memoLimit(searchMemory),
        pools(candidates, layout),
        groups(pools),
        sets(layout.fields, pools.Data(), pools.Words(), pools.LettersData(), pools.Count()),
        coverings(pools, groups, sets, all, makeMemo(pools)),
        pairBase(kGroupBase - static_cast<std::int32_t>(groups.Count())) {
    if (pairs == nullptr) {
      ownPairs_ = std::make_unique<PairsOnce<N>>(pools, groups);
      pairs = ownPairs_.get();
    }
    pairs_ = pairs;
    const std::int32_t count = pools.Count();
    const std::size_t levels = static_cast<std::size_t>(std::max(maxWords, 1)) + 2;
    lists.resize(levels);
    words.resize(levels);
    children.resize(levels);
    levelPools_.resize(levels * pools.Words());
    all.resize(static_cast<std::size_t>(count));
    for (std::int32_t c = 0; c < count; ++c) all[static_cast<std::size_t>(c)] = c;
    layout.Pack(source, Pool(1));
  }

  static std::size_t Index(std::int32_t c) { return static_cast<std::size_t>(c); }
  /// The letters left at `depth` (the source's at 1).
  std::uint64_t* Pool(std::size_t depth) { return &levelPools_[depth * pools.Words()]; }

  // --- Rules of the limits --------------------------------------------------

  bool ProducesAt(std::size_t depth) const { return static_cast<std::int64_t>(depth) >= minWords; }
  // The extending branch's tests: a deeper level exists, and the letters left
  // are not fewer than the fewest words still needed could take.
  bool ExtendsAt(std::size_t depth, std::int64_t left) const {
    const std::int64_t needed =
        (static_cast<std::int64_t>(minWords) - static_cast<std::int64_t>(depth)) * minWordLength;
    return static_cast<std::int64_t>(depth) < maxWords && left >= needed;
  }
  /// The deepest allowed level, whose words use up every letter left.
  bool IsDeepest(std::size_t depth) const { return static_cast<std::int64_t>(depth) == maxWords; }
  // The pruning test: the words still allowed from `depth` on, none longer
  // than `longest`, can cover `left` letters...
  std::int64_t WordsAllowed(std::size_t depth) const {
    return static_cast<std::int64_t>(maxWords) - static_cast<std::int64_t>(depth) + 1;
  }
  bool CanCover(std::size_t depth, std::int64_t left, const std::uint64_t* pool, const Reach& reach) const {
    return reach.longest * WordsAllowed(depth) >= left && HoldsAllLetters(pools, pool, reach);
  }
  // ...and a shorter word than this leaves more than the words still allowed
  // after it could use up.
  std::int64_t ShortestUseful(std::size_t depth, std::int64_t left, std::int64_t longest) const {
    return left - (WordsAllowed(depth) - 1) * longest;
  }
  // The costly test, where at least three words are still allowed (with
  // fewer, the deepest level's lookup settles it at once): some of them use
  // up the letters exactly.
  bool CoveringsAllow(std::size_t depth, const std::uint64_t* pool, std::int64_t left) {
    return WordsAllowed(depth) < 3 || coverings.Possible(pool, left, WordsAllowed(depth));
  }
  /// Where the walk below candidate `c` begins: at `c` when orderings are
  /// dropped (the first ordering met has candidate positions that never
  /// decrease), else at the first candidate.
  std::int32_t Below(std::int32_t c) const { return keepOrderings ? 0 : c; }
  /// The last two words come from the pair table when orderings are dropped
  /// and there is a level above them.
  bool PairsApply() const { return !keepOrderings && maxWords >= 4 && minWords <= maxWords; }

  // --- Levels ---------------------------------------------------------------

  /// The plain walk's level at `depth` (its letters in Pool(depth), `left`
  /// of them), of the candidates [first, first + count): false when it is
  /// dead.
  bool OpenWalk(std::size_t depth, std::int64_t left, const std::int32_t* first, std::size_t count,
                Level& level) {
    const std::uint64_t* pool = Pool(depth);
    level.kept = LevelFits(depth, pool, first, first + count);
    level.fits = lists[depth].data();
    const Reach reach = ReachOf(pools, level.fits, level.kept);
    if (!CanCover(depth, left, pool, reach) || !CoveringsAllow(depth, pool, left)) return false;
    Settle(depth, left, pool, reach.longest, level);
    return true;
  }
  /// A new node's level, the same but for the order of the tests (the
  /// covering test first: a node made once saves its fit tests) and
  /// `whole`: false when [first, last) is cut short before an older node's
  /// candidates, whose longest word then says nothing of the words after it.
  bool OpenNode(std::size_t depth, std::int64_t left, const std::uint64_t* pool, const std::int32_t* first,
                const std::int32_t* last, bool whole, Level& level) {
    if (!CoveringsAllow(depth, pool, left)) return false;
    level.kept = LevelFits(depth, pool, first, last);
    level.fits = lists[depth].data();
    const Reach reach = ReachOf(pools, level.fits, level.kept);
    if (whole && !CanCover(depth, left, pool, reach)) return false;
    Settle(depth, left, pool, reach.longest, level);
    if (!whole) level.shortestUseful = 0;
    return true;
  }

  // --- Fitting candidates ---------------------------------------------------

  /// The fitting candidates of the level at `depth`, in lists[depth].
  std::size_t LevelFits(std::size_t depth, const std::uint64_t* pool, const std::int32_t* first,
                        const std::int32_t* last) {
    return FitsInto(lists[depth], pools, sets, all, pool, first, last);
  }

  // --- Choices --------------------------------------------------------------

  /// The deepest level's choice for `pool` (whose linear hash is `hash`): the
  /// group of candidates with exactly these letters.
  std::int32_t Deepest(std::size_t depth, const std::uint64_t* pool, std::uint64_t hash) const {
    if (!ProducesAt(depth)) return kDead;
    const std::int32_t g = groups.Find(pool, hash);
    return g < 0 ? kDead : kGroupBase - g;
  }
  /// The same for the letters that candidate `c` leaves of `level` at
  /// `depth`, in Pool(depth + 1).
  std::int32_t DeepestAfter(std::size_t depth, const Level& level, std::int32_t c) {
    return Deepest(depth + 1, Pool(depth + 1), level.poolHash - groups.HashOf(c));
  }
  /// The pair table's choice for `pool`, the letters of the last two levels.
  std::int32_t PairsChoice(const std::uint64_t* pool) const {
    const std::int32_t e = pairs_->table.Find(pool);
    return e < 0 ? kDead : pairBase - e;
  }
  /// Group `g`'s candidates from `from` on (all of them when orderings are kept).
  const std::int32_t* GroupFrom(std::size_t g, std::int32_t from) const {
    const std::int32_t* first = groups.Begin(g);
    return keepOrderings ? first : std::lower_bound(first, groups.End(g), from);
  }

  // --- The pair table -------------------------------------------------------

  PairsOnce<N>& Pairs() { return *pairs_; }
  const PairTable<N>& PairTableOf() const { return pairs_->table; }
  bool OwnsPairs() const { return ownPairs_ != nullptr; }
  /// Makes the pair table for the whole source, within its share of the
  /// search memory; given up once `*abandon` is set. Whether it was made.
  bool MakePairs(const std::atomic<bool>* abandon) {
    const bool singles = ProducesAt(static_cast<std::size_t>(maxWords) - 1);
    pairs_->Make(pools, sets, all, Pool(1), singles, PairTableBudget(memoLimit, maxWords), abandon);
    return pairs_->state.load(std::memory_order_acquire) == PairsOnce<N>::kMade;
  }

  const std::int64_t sourceLength;
  const std::int32_t minWords;
  const std::int32_t maxWords;
  const std::int64_t minWordLength;
  const bool keepOrderings;
  // Choices and nodes kept at most; lowered when memory runs out while nodes
  // are made.
  std::size_t memoLimit;

  Pools<N> pools;
  LetterGroups<N> groups;
  LetterSets sets;
  std::vector<std::int32_t> all;  // every candidate, in order
  Coverings<N, CoverMemo> coverings;
  const std::int32_t pairBase;  // choices at or below it are the pair table's entries

  // Per depth: the candidates that fit its pool, and a new node's choices
  // (their words and what each leads to).
  std::vector<std::vector<std::int32_t>> lists;
  std::vector<std::vector<std::int32_t>> words;
  std::vector<std::vector<std::int32_t>> children;

private:
  void Settle(std::size_t depth, std::int64_t left, const std::uint64_t* pool, std::int64_t longest,
              Level& level) const {
    level.extends = ExtendsAt(depth, left);
    level.shortestUseful = ShortestUseful(depth, left, longest);
    level.poolHash = pools.LinearHash(pool);
  }

  std::vector<std::uint64_t> levelPools_;   // per depth: its letters left
  std::unique_ptr<PairsOnce<N>> ownPairs_;  // when not shared
  PairsOnce<N>* pairs_ = nullptr;
};

}  // namespace kl::search
