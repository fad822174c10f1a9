// The number of anagrams the search would produce, without producing them.
// It makes the search's memoised nodes by the same rules (the walk core's,
// walk_core.h: the same fit tests, pruning, deepest-level groups and pair
// table) and keeps beside each choice the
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
#include "search/cover_memo.h"
#include "search/go_on.h"
#include "search/node_graph.h"
#include "search/pool_layout.h"
#include "search/walk_core.h"

namespace kl {
namespace {

using search::CoverMemoEntries;
using search::GoOnAsker;
using search::kComplete;
using search::kDead;
using search::kGroupBase;
using search::kOverBudget;
using search::LocalCoverMemo;
using search::NodeGraph;
using search::PoolLayout;
using search::Pools;
using search::WalkCore;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// About a second's steps: past them the count over the parts declines.
constexpr std::uint64_t kPartsWork = std::uint64_t{1} << 31;

template <std::size_t N>
class Counter {
  using Core = WalkCore<N>;

public:
  Counter(const WordStore& candidates, std::string_view source, const PoolLayout& layout,
          const SearchLimits& limits, std::size_t memoLimit, const std::function<bool()>* goOn,
          CountProgress* progress)
      : asker_(goOn, kAskEvery),
        progress_(progress),
        core_(
            candidates, source, layout, limits, memoLimit,
            [&](const Pools<N>& pools) { return LocalCoverMemo<N>(pools, CoverMemoEntries(memoLimit)); },
            nullptr),
        graph_(core_.pools) {
    weights_.resize(core_.lists.size());
    // The last two words' counts from the pair table, where the search takes
    // them from it.
    if (core_.PairsApply()) usePairs_ = MakePairs();
  }

  std::optional<AnagramTotal> Run() {
    const std::int64_t left = core_.sourceLength;
    const bool extends = core_.ExtendsAt(1, left);
    std::uint64_t total = 0;
    for (const std::int32_t c : core_.all) {
      // What the first words before this one began: a lower bound that holds
      // while this one's nodes are made (and the caller is asked), and is
      // left as it was once the caller has said no (the stopped walk gave less).
      if (progress_ && !asker_.Stopped()) *progress_ = {c, core_.pools.Count(), {total, saturated_}};
      if (!GoesOn()) return std::nullopt;
      const std::int64_t length = core_.pools.Length(c);
      if (length == left) {
        if (core_.ProducesAt(1)) total = Sum(total, 1);
      } else if (extends) {
        if (graph_.Size() > core_.memoLimit / 2) Clear();
        core_.pools.Subtract(core_.Pool(2), core_.Pool(1), core_.pools.Of(c));
        const std::int32_t child = BuildBelowFirst(left - length);
        if (child == kOverBudget) {
          Clear();
          const auto at = core_.Index(core_.Below(c));
          total = Sum(total, Walk(2, left - length, core_.all.data() + at, core_.all.size() - at));
        } else {
          total = Sum(total, CountOf(child, core_.Below(c)));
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
  bool GoesOn() { return asker_.GoesOn(); }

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

  std::int32_t BuildBelowFirst(std::int64_t left) {
    try {
      return Build(core_.Pool(2), left, 2, core_.all.data(), core_.all.size());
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
  GoOnAsker asker_;          // (once it has said no, every level ends at once and the count gives nothing)
  CountProgress* progress_;  // (may be null)
  Core core_;
  NodeGraph<N> graph_;
  bool usePairs_ = false;
  std::atomic<bool> makingStopped_{false};  // the pair table's making, told no
  std::vector<std::uint64_t> suffix_;       // per choice of graph_: the anagrams from it to its node's end
  std::vector<std::vector<std::uint64_t>> weights_;  // per depth: a new node's choices' counts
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
