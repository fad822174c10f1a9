#pragma once
// Which candidates of a run fit a pool of letters: the one question every node
// of the search and of the count asks. A run of all candidates from one on
// (the level below the first word, the pairs) can skip every candidate with
// too many of a letter at once through the letter sets, when that costs less
// than testing each; any other run is tested candidate by candidate.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "search/letter_sets.h"

namespace kl::search {

/// The candidates of [first, last) that fit `pool`, in their order, written to
/// `out`; returns how many. `all` holds every candidate, in order. With
/// `scratch` (the sets' ScratchWords()), the sets are only read.
template <typename PoolsT>
std::size_t FitsOf(const PoolsT& pools, LetterSets& sets, const std::vector<std::int32_t>& all,
                   const std::uint64_t* pool, const std::int32_t* first, const std::int32_t* last,
                   std::int32_t* out, std::uint64_t* scratch = nullptr) {
  const auto n = static_cast<std::size_t>(last - first);
  const std::less_equal<const std::int32_t*> within;  // a total order, also across lists
  if (within(all.data(), first) && within(last, all.data() + all.size()) && sets.PayFor(n, pools.Words())) {
    const auto end = *first + static_cast<std::int32_t>(n);
    return scratch != nullptr ? std::as_const(sets).FitsInRange(pool, *first, end, out, scratch)
                              : sets.FitsInRange(pool, *first, end, out);
  }
  // Every candidate is written, and kept by moving on when it fits.
  std::size_t kept = 0;
  for (const std::int32_t* it = first; it != last; ++it) {
    out[kept] = *it;
    kept += pools.Fits(pool, pools.Of(*it)) ? 1 : 0;
  }
  return kept;
}

/// The same into `fits`, grown to room for the whole run.
template <typename PoolsT>
std::size_t FitsInto(std::vector<std::int32_t>& fits, const PoolsT& pools, LetterSets& sets,
                     const std::vector<std::int32_t>& all, const std::uint64_t* pool,
                     const std::int32_t* first, const std::int32_t* last) {
  if (fits.size() < static_cast<std::size_t>(last - first))
    fits.resize(static_cast<std::size_t>(last - first));
  return FitsOf(pools, sets, all, pool, first, last, fits.data());
}

/// What a list of fitting candidates can reach: its longest word and the
/// letters its words hold between them. A level whose letters include one that
/// no fitting word holds is dead, however many words are still allowed: the
/// test that prunes long requests, where the count of words allowed says
/// nothing.
struct Reach {
  std::int64_t longest = 0;
  std::uint64_t letters = 0;
};

template <typename PoolsT>
Reach ReachOf(const PoolsT& pools, const std::int32_t* words, std::size_t count) {
  Reach reach;
  for (std::size_t i = 0; i < count; ++i) {
    reach.longest = std::max(reach.longest, pools.Length(words[i]));
    reach.letters |= pools.Letters(words[i]);
  }
  return reach;
}

/// True when the words of `reach` hold every letter of `pool`.
template <typename PoolsT>
bool HoldsAllLetters(const PoolsT& pools, const std::uint64_t* pool, const Reach& reach) {
  return (pools.LettersIn(pool) & ~reach.letters) == 0;
}

}  // namespace kl::search
