// The count's entry point and its choice of method: over the letters left
// (count_over_letters.h), over the parts (count_by_parts.h) or by the nodes
// (count_by_nodes.h), each told apart here.
// The number of anagrams the search would produce, without producing them.
// Most counts are made over the letters left (count_by_letters.h), each pool
// of letters counted once whatever the words before it; where that does not
// apply (a candidate shorter than the limits' shortest word, whose rule the
// walk's pruning follows to the letter) or its counts outgrow the search
// memory, the count over the parts or by the nodes below takes over.
// By the nodes, it makes the search's memoised nodes by the same rules (the walk core's,
// walk_core.h: the same fit tests, pruning, deepest-level groups and pair
// table) and keeps beside each choice the
// number of anagrams from that choice to the end of its node: a choice leads
// to its child's anagrams from its own candidate on, so its count does not
// depend on where the walk that reaches the node began, and the count of a
// walk from `from` is one lookup. So a node here holds every candidate that
// fits its letters from the first word being counted on (the first words are
// counted in order), serves every later walk that reaches them and is made
// once per (letters left, depth), and billions of anagrams are counted in
// the time the nodes take.
// Counts add with saturation at 2^64 - 1, any overflow remembered. Past the
// search memory, or when memory runs out while nodes are made, a first word's
// anagrams are counted by the plain walk (slow, but never wrong). Letters
// that no few enough words can use up (coverings.h) are dead without a walk.
// A caller's `goOn`, asked about every kPumpInterval as nodes are made and levels
// walked, can stop the count. Requests of four words and more whose letters
// have few enough parts are counted over those parts instead
// (count_by_parts.h), whatever the number of anagrams.
// With more than one thread, a count still going after the search's time
// alone goes on on workers, each counting the first words it takes with
// nodes of its own (a share of the search memory) and the pair table made
// once; this thread adds up the first words finished and asks `goOn`.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <vector>

#include "search/count.h"
#include "search/count_by_nodes.h"
#include "search/count_by_parts.h"
#include "search/count_over_letters.h"
#include "search/pool_layout.h"
#include "search/walk_core.h"

namespace kl {
namespace {

using search::Counter;
using search::CountOnThreads;
using search::CountOverLetters;
using search::PoolLayout;
using search::Pools;

// About a second's steps: past them the count over the parts declines.
constexpr std::uint64_t kPartsWork = std::uint64_t{1} << 31;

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
  // Over the letters left, where every candidate keeps the limits' shortest
  // word (whose rule the walk's pruning follows to the letter) and the
  // memory holds its counts.
  if (const std::optional<std::optional<AnagramTotal>> total =
          CountOverLetters<N>(candidates, source, layout, limits, memoLimit, goOn, progress))
    return *total;
  // Four words and more over the parts of the source's letters, when they
  // are few enough (up to three words the nodes are few, and faster).
  if (std::min<std::int64_t>(limits.MaxWords, static_cast<std::int64_t>(source.size())) >= 4) {
    try {
      if (const std::optional<search::PartsOfLetters> letters =
              PartsOf<N>(candidates, layout, limits, memoLimit))
        return search::CountByParts(*letters, limits.MinWords, limits.MaxWords, limits.KeepOrderings, goOn);
    } catch (const std::bad_alloc&) {
      // (no memory for its table: by the nodes, which get by with less)
    }
  }
  const unsigned threads = search::ThreadsOf(limits);
  Counter<N> lead(candidates, source, layout, limits, memoLimit, goOn);
  if (threads <= 1 || lead.FirstWords() <= 1) {
    lead.Follow(progress);
    return lead.Run();
  }
  // On this thread alone first, as the search does: most counts end before
  // threads would pay. The first word it is in when the time is up is given
  // up, and the threads count it again.
  AnagramTotal counted;
  std::int32_t at = 0;
  if (limits.OneThreadMs > 0) {
    lead.PauseAt(std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.OneThreadMs));
    if (lead.CountFrom(0, 0, counted, progress, &at)) return counted;
    if (!lead.Paused()) return std::nullopt;
  }
  if (lead.Stopped() && !lead.Paused()) return std::nullopt;
  lead.Unpause();  // (its nodes' memory, for the threads)
  return CountOnThreads(lead, candidates, source, layout, limits, memoLimit, goOn, progress,
                        std::min<unsigned>(threads, static_cast<unsigned>(lead.FirstWords() - at)), at,
                        counted);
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
