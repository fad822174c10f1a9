// The number of anagrams the search would produce, without producing them.
// It makes the search's memoised nodes by the same rules (the same fit
// tests, pruning and deepest-level groups) and keeps beside each choice the
// number of anagrams from that choice to the end of its node: a choice leads
// to its child's anagrams from its own candidate on, so its count does not
// depend on where the walk that reaches the node began, and the count of a
// walk from `from` is one lookup. So a node here holds every candidate that
// fits its letters, serves every walk that reaches them and is made once per
// (letters left, depth), and billions of anagrams are counted in the time the
// nodes take.
// Counts add with saturation at 2^64 - 1, any overflow remembered. Past the
// search memory, or when memory runs out while nodes are made, a first word's
// anagrams are counted by the plain walk (slow, but never wrong). Letters
// that no few enough words can use up (coverings.h) are dead without a walk.
// A caller's `goOn`, asked about every kPumpInterval as nodes are made and levels
// walked, can stop the count. Requests of four words and more whose letters
// have few enough parts are counted over those parts instead
// (count_by_parts.h), whatever the number of anagrams.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <vector>

#include "search/count.h"
#include "search/count_by_parts.h"
#include "search/coverings.h"
#include "search/fitting.h"
#include "search/go_on.h"
#include "search/letter_groups.h"
#include "search/letter_sets.h"
#include "search/node_graph.h"
#include "search/pair_table.h"
#include "search/pool_layout.h"

namespace kl {
namespace {

using search::LetterGroups;
using search::LetterSets;
using search::NodeGraph;
using search::PairTable;
using search::PoolLayout;
using search::Pools;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// About a second's steps: past them the count over the parts declines.
constexpr std::uint64_t kPartsWork = std::uint64_t{1} << 31;

template <std::size_t N>
class Counter {
public:
  Counter(const WordStore& candidates, std::string_view source, const PoolLayout& layout,
          const SearchLimits& limits, std::size_t memoLimit, const std::function<bool()>* goOn,
          CountProgress* progress)
      : asker_(goOn, kAskEvery),
        progress_(progress),
        sourceLength_(static_cast<std::int64_t>(source.size())),
        minWords_(limits.MinWords),
        maxWords_(static_cast<std::int32_t>(std::min<std::int64_t>(limits.MaxWords, sourceLength_))),
        minWordLength_(limits.MinWordLength),
        toista_(limits.Toista),
        memoLimit_(memoLimit),
        pools_(candidates, layout),
        groups_(pools_),
        sets_(layout.fields, pools_.Data(), pools_.Words(), pools_.LettersData(), pools_.Count()),
        graph_(pools_),
        pairTable_(pools_, groups_),
        coverings_(pools_, groups_, sets_, all_,
                   search::LocalCoverMemo<N>(pools_, search::CoverMemoEntries(memoLimit))) {
    const std::int32_t count = pools_.Count();
    const std::size_t levels = static_cast<std::size_t>(std::max(maxWords_, 1)) + 2;
    lists_.resize(levels);
    edgeScratch_.resize(levels);
    childScratch_.resize(levels);
    weightScratch_.resize(levels);
    levelPools_.resize(levels * pools_.Words());
    all_.resize(static_cast<std::size_t>(count));
    for (std::int32_t c = 0; c < count; ++c) all_[static_cast<std::size_t>(c)] = c;
    layout.Pack(source, Pool(1));
    pairBase_ = kGroupBase - static_cast<std::int32_t>(groups_.Count());
    // The last two words' counts from the pair table, where the search takes
    // them from it.
    if (!toista_ && maxWords_ >= 4 && minWords_ <= maxWords_) usePairs_ = BuildPairTable();
  }

  std::optional<AnagramTotal> Run() {
    const std::int64_t left = sourceLength_;
    const bool extends = ExtendsAt(1, left);
    std::uint64_t total = 0;
    for (const std::int32_t c : all_) {
      // What the first words before this one began: a lower bound that holds
      // while this one's nodes are made (and the caller is asked), and is
      // left as it was once the caller has said no (the stopped walk gave less).
      if (progress_ && !asker_.Stopped()) *progress_ = {c, pools_.Count(), {total, saturated_}};
      if (!GoesOn()) return std::nullopt;
      const std::int64_t length = pools_.Length(c);
      if (length == left) {
        if (ProducesAt(1)) total = Sum(total, 1);
      } else if (extends) {
        if (graph_.Size() > memoLimit_ / 2) Clear();
        pools_.Subtract(Pool(2), Pool(1), pools_.Of(c));
        const std::int32_t child = BuildBelowFirst(left - length);
        if (child == kOverBudget) {
          Clear();
          const auto at = Index(toista_ ? 0 : c);
          total = Sum(total, Walk(2, left - length, all_.data() + at, all_.size() - at));
        } else {
          total = Sum(total, CountOf(child, toista_ ? 0 : c));
        }
      }
    }
    if (asker_.Stopped()) return std::nullopt;
    AnagramTotal result;
    result.Saturated = saturated_;
    result.Count = saturated_ ? kMax : total;
    return result;
  }

private:
  // A choice leads to a node (its index), the last word (kComplete), a group
  // of candidates that use up every letter left (kGroupBase - group), an
  // entry of the pair table (pairBase_ - entry), or nothing (kDead); Build
  // also answers kOverBudget.
  static constexpr std::int32_t kComplete = -1;
  static constexpr std::int32_t kDead = -3;
  static constexpr std::int32_t kOverBudget = -4;
  static constexpr std::int32_t kGroupBase = -5;

  static std::size_t Index(std::int32_t c) { return static_cast<std::size_t>(c); }
  std::uint64_t* Pool(std::size_t depth) { return &levelPools_[depth * pools_.Words()]; }

  bool GoesOn() { return asker_.GoesOn(); }

  std::uint64_t Sum(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t s = a + b;
    if (s < a) {
      saturated_ = true;
      return kMax;
    }
    return s;
  }

  // --- The search's rules of the limits ---------------------------------------

  bool ProducesAt(std::size_t depth) const { return static_cast<std::int64_t>(depth) >= minWords_; }
  bool ExtendsAt(std::size_t depth, std::int64_t left) const {
    const std::int64_t needed =
        (static_cast<std::int64_t>(minWords_) - static_cast<std::int64_t>(depth)) * minWordLength_;
    return static_cast<std::int64_t>(depth) < maxWords_ && left >= needed;
  }
  std::int64_t WordsAllowed(std::size_t depth) const {
    return static_cast<std::int64_t>(maxWords_) - static_cast<std::int64_t>(depth) + 1;
  }
  bool CanCover(std::size_t depth, std::int64_t left, const std::uint64_t* pool,
                const search::Reach& reach) const {
    return reach.longest * WordsAllowed(depth) >= left && search::HoldsAllLetters(pools_, pool, reach);
  }
  std::int64_t ShortestUseful(std::size_t depth, std::int64_t left, std::int64_t longest) const {
    return left - (WordsAllowed(depth) - 1) * longest;
  }

  // --- Fitting candidates, as the search finds them ----------------------------

  std::size_t FitsOf(const std::uint64_t* pool, const std::int32_t* first, const std::int32_t* last,
                     std::int32_t* out) {
    return search::FitsOf(pools_, sets_, all_, pool, first, last, out);
  }
  // The fitting candidates of the level at `depth`, in lists_[depth].
  std::size_t LevelFits(std::size_t depth, const std::uint64_t* pool, const std::int32_t* first,
                        const std::int32_t* last) {
    return search::FitsInto(lists_[depth], pools_, sets_, all_, pool, first, last);
  }
  bool BuildPairTable() {
    const bool singles = ProducesAt(static_cast<std::size_t>(maxWords_) - 1);
    const auto secondWords = [this](std::size_t, std::int32_t a, const std::uint64_t* rest,
                                    std::int32_t* out) {
      return FitsOf(rest, all_.data() + a, all_.data() + all_.size(), out);
    };
    // The count asks whether to go on while the table is made, too: once it
    // is told no, the table is given up.
    search::TaskPool alone(1);
    std::atomic<bool> stopped{false};
    alone.PauseOwner([&] {
      if (!asker_.GoesOn(kAskEvery)) stopped.store(true, std::memory_order_relaxed);
    });
    try {
      return pairTable_.Build(Pool(1), singles, search::PairTableBudget(memoLimit_, maxWords_), secondWords,
                              alone, &stopped);
    } catch (const std::bad_alloc&) {
      pairTable_.Release();
      return false;
    }
  }

  // --- Counts -------------------------------------------------------------------

  // The anagrams of choice `node` from candidate `from` on.
  std::uint64_t CountOf(std::int32_t node, std::int32_t from) const {
    if (node == kDead) return 0;
    if (node <= pairBase_) {
      // The words that use up the letters alone, and the pairs, from `from` on.
      const auto& entry = pairTable_.At(pairBase_ - node);
      std::uint64_t n = 0;
      if (entry.group >= 0) {
        const auto g = Index(entry.group);
        n += static_cast<std::uint64_t>(groups_.End(g) -
                                        std::lower_bound(groups_.Begin(g), groups_.End(g), from));
      }
      const std::uint32_t* pairs = pairTable_.Pairs();
      const std::uint32_t lowest = static_cast<std::uint32_t>(from) << 16;
      return n + static_cast<std::uint64_t>(pairs + entry.end -
                                            std::lower_bound(pairs + entry.begin, pairs + entry.end, lowest));
    }
    if (node <= kGroupBase) {
      const auto g = Index(kGroupBase - node);
      const std::int32_t* first = groups_.Begin(g);
      const std::int32_t* last = groups_.End(g);
      if (!toista_) first = std::lower_bound(first, last, from);
      return static_cast<std::uint64_t>(last - first);
    }
    const auto& n = graph_.At(node);
    std::size_t e = n.begin;
    if (!toista_) {
      const std::int32_t* words = graph_.Words();
      e = static_cast<std::size_t>(std::lower_bound(words + n.begin, words + n.end, from) - words);
    }
    return e == n.end ? 0 : suffix_[e];
  }
  std::int32_t Deepest(std::size_t depth, const std::uint64_t* pool, std::uint64_t hash) const {
    if (!ProducesAt(depth)) return kDead;
    const std::int32_t g = groups_.Find(pool, hash);
    return g < 0 ? kDead : kGroupBase - g;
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
    if (static_cast<std::int64_t>(depth) == maxWords_) return Deepest(depth, pool, pools_.LinearHash(pool));
    if (usePairs_ && static_cast<std::int64_t>(depth) + 1 == maxWords_) {
      const std::int32_t e = pairTable_.Find(pool);
      return e < 0 ? kDead : pairBase_ - e;
    }
    const std::uint64_t hash = graph_.Hash(pool, depth);
    const std::int32_t older = graph_.Find(pool, depth, hash);
    if (older >= 0) return older;
    if (graph_.Size() > memoLimit_) return kOverBudget;

    std::vector<std::int32_t>& words = edgeScratch_[depth];
    std::vector<std::int32_t>& children = childScratch_[depth];
    std::vector<std::uint64_t>& weights = weightScratch_[depth];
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
    std::vector<std::int32_t>& words = edgeScratch_[depth];
    std::vector<std::int32_t>& children = childScratch_[depth];
    std::vector<std::uint64_t>& weights = weightScratch_[depth];
    const bool childDeepest = static_cast<std::int64_t>(depth) + 1 == maxWords_;
    if (!GoesOn()) return 0;
    if (WordsAllowed(depth) >= 3 && !coverings_.Possible(pool, left, WordsAllowed(depth))) return 0;
    const std::size_t kept = LevelFits(depth, pool, first, first + parentCount);
    const std::int32_t* fits = lists_[depth].data();
    const search::Reach reach = search::ReachOf(pools_, fits, kept);
    const std::int64_t longest = reach.longest;
    if (!CanCover(depth, left, pool, reach)) return 0;
    const bool extends = ExtendsAt(depth, left);
    const std::int64_t shortestUseful = ShortestUseful(depth, left, longest);
    std::uint64_t* childPool = Pool(depth + 1);
    const std::uint64_t poolHash = pools_.LinearHash(pool);
    for (std::size_t i = 0; i < kept; ++i) {
      const std::int32_t c = fits[i];
      const std::int64_t length = pools_.Length(c);
      if (length == left) {
        if (ProducesAt(depth)) {
          words.push_back(c);
          children.push_back(kComplete);
          weights.push_back(1);
        }
      } else if (extends && length >= shortestUseful) {
        pools_.Subtract(childPool, pool, pools_.Of(c));
        std::int32_t child;
        if (!childDeepest) {
          child = Build(childPool, left - length, depth + 1, fits, kept);
        } else {
          child = Deepest(depth + 1, childPool, poolHash - groups_.HashOf(c));
        }
        if (child == kOverBudget) return child;
        const std::uint64_t n = CountOf(child, toista_ ? 0 : c);
        if (n > 0) {
          words.push_back(c);
          children.push_back(child);
          weights.push_back(n);
        }
      }
    }
    return 0;
  }

  std::int32_t BuildBelowFirst(std::int64_t left) {
    try {
      return Build(Pool(2), left, 2, all_.data(), all_.size());
    } catch (const std::bad_alloc&) {
      memoLimit_ = std::min(memoLimit_, graph_.Size() / 2);
      graph_.Release();
      std::vector<std::uint64_t>().swap(suffix_);
      return kOverBudget;
    }
  }

  // --- The plain walk, counting ------------------------------------------------------

  std::uint64_t Walk(std::size_t depth, std::int64_t left, const std::int32_t* parentFits,
                     std::size_t parentCount) {
    const std::uint64_t* pool = Pool(depth);
    const std::size_t kept = LevelFits(depth, pool, parentFits, parentFits + parentCount);
    const std::int32_t* fits = lists_[depth].data();
    const search::Reach reach = search::ReachOf(pools_, fits, kept);
    const std::int64_t longest = reach.longest;
    if (!GoesOn() || !CanCover(depth, left, pool, reach) ||
        (WordsAllowed(depth) >= 3 && !coverings_.Possible(pool, left, WordsAllowed(depth))))
      return 0;
    const bool extends = ExtendsAt(depth, left);
    const std::int64_t shortestUseful = ShortestUseful(depth, left, longest);
    const std::uint64_t poolHash = pools_.LinearHash(pool);
    std::uint64_t* childPool = Pool(depth + 1);
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < kept; ++i) {
      const std::int32_t c = fits[i];
      const std::int64_t length = pools_.Length(c);
      if (length == left) {
        if (ProducesAt(depth)) total = Sum(total, 1);
      } else if (extends && length >= shortestUseful) {
        pools_.Subtract(childPool, pool, pools_.Of(c));
        if (static_cast<std::int64_t>(depth) + 1 == maxWords_) {
          total = Sum(total,
                      CountOf(Deepest(depth + 1, childPool, poolHash - groups_.HashOf(c)), toista_ ? 0 : c));
        } else if (toista_) {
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
  search::GoOnAsker asker_;  // (once it has said no, every level ends at once and the count gives nothing)
  CountProgress* progress_;  // (may be null)
  const std::int64_t sourceLength_;
  const std::int32_t minWords_;
  const std::int32_t maxWords_;
  const std::int64_t minWordLength_;
  const bool toista_;
  std::size_t memoLimit_;

  Pools<N> pools_;
  LetterGroups<N> groups_;
  LetterSets sets_;
  NodeGraph<N> graph_;
  PairTable<N> pairTable_;
  search::Coverings<N> coverings_;
  bool usePairs_ = false;
  std::int32_t pairBase_ = kGroupBase;
  std::vector<std::uint64_t> suffix_;  // per choice of graph_: the anagrams from it to its node's end

  std::vector<std::int32_t> all_;
  std::vector<std::vector<std::int32_t>> lists_;
  std::vector<std::vector<std::int32_t>> edgeScratch_;
  std::vector<std::vector<std::int32_t>> childScratch_;
  std::vector<std::vector<std::uint64_t>> weightScratch_;
  std::vector<std::uint64_t> levelPools_;
  bool saturated_ = false;
};

// The letters of the count over parts, the letters of the highest counts
// first (the lowest digits, whose parts lie side by side); none when that
// count does not fit the search memory and about a second, or a candidate is
// shorter than the limits' shortest word (whose rule the walk's pruning
// follows to the letter).
template <std::size_t N>
std::optional<search::PartsOfLetters> PartsOf(const WordStore& candidates, const PoolLayout& layout,
                                              const SearchLimits& limits, std::size_t memoLimit) {
  const Pools<N> pools(candidates, layout);
  for (std::int32_t c = 0; c < pools.Count(); ++c)
    if (pools.Length(c) < limits.MinWordLength) return std::nullopt;
  std::vector<const PoolLayout::Field*> fields;
  for (const PoolLayout::Field& field : layout.fields) fields.push_back(&field);
  std::stable_sort(fields.begin(), fields.end(), [](const PoolLayout::Field* a, const PoolLayout::Field* b) {
    return a->count > b->count;
  });
  search::PartsOfLetters letters;
  for (const PoolLayout::Field* field : fields) {
    if (field->count > 255) return std::nullopt;  // (a digit a byte)
    letters.source.push_back(static_cast<std::uint32_t>(field->count));
  }
  letters.digits.reserve(static_cast<std::size_t>(pools.Count()) * fields.size());
  for (std::int32_t c = 0; c < pools.Count(); ++c)
    for (const PoolLayout::Field* field : fields)
      letters.digits.push_back(static_cast<std::uint8_t>(PoolLayout::Count(pools.Of(c), *field)));
  if (!search::CountByPartsFits(letters, limits.MinWords, limits.MaxWords, memoLimit, kPartsWork))
    return std::nullopt;
  return letters;
}

template <std::size_t N>
std::optional<AnagramTotal> CountWith(const WordStore& candidates, std::string_view source,
                                      const PoolLayout& layout, const SearchLimits& limits,
                                      std::size_t memoLimit, const std::function<bool()>* goOn,
                                      CountProgress* progress) {
  // Four words and more over the parts of the source's letters, when they
  // are few enough (up to three words the nodes are few, and faster).
  if (std::min<std::int64_t>(limits.MaxWords, static_cast<std::int64_t>(source.size())) >= 4) {
    try {
      if (const std::optional<search::PartsOfLetters> letters =
              PartsOf<N>(candidates, layout, limits, memoLimit))
        return search::CountByParts(*letters, limits.MinWords, limits.MaxWords, limits.Toista, goOn);
    } catch (const std::bad_alloc&) {
      // (no memory for its table: by the nodes, which get by with less)
    }
  }
  Counter<N> counter(candidates, source, layout, limits, memoLimit, goOn, progress);
  return counter.Run();
}

}  // namespace

std::optional<AnagramTotal> RunCount(const WordStore& candidates, std::string_view source,
                                     const SearchLimits& limits, std::size_t memoLimit,
                                     const std::function<bool()>* goOn, CountProgress* progress) {
  const PoolLayout layout(source);
  switch (layout.words) {
    case 1:
      return CountWith<1>(candidates, source, layout, limits, memoLimit, goOn, progress);
    case 2:
      return CountWith<2>(candidates, source, layout, limits, memoLimit, goOn, progress);
    case 3:
      return CountWith<3>(candidates, source, layout, limits, memoLimit, goOn, progress);
    case 4:
      return CountWith<4>(candidates, source, layout, limits, memoLimit, goOn, progress);
    default:
      return CountWith<0>(candidates, source, layout, limits, memoLimit, goOn, progress);
  }
}

}  // namespace kl
