#pragma once
// For each letter of the source and each count up to the source's, the set of
// candidates (one bit each) that hold at least that many of the letter. A
// candidate fits a pool exactly when it is in no set of a count above the
// pool's, so a run of all candidates from one on (the level below the first
// word, the second words of the pairs) is filtered a machine word of
// candidates at a time instead of a candidate at a time. Only for sources
// whose sets stay small; a source of many letters would need many.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/pool_layout.h"

namespace kl::search {

class LetterSets {
public:
  /// The sets of `count` candidates whose pools are `stride` words apart from
  /// `packed` on, and which of the fields each holds (`letters`, a bit per
  /// field; null when there are more than 64 fields).
  LetterSets(const std::vector<PoolLayout::Field>& fields, const std::uint64_t* packed, std::size_t stride,
             const std::uint64_t* letters, std::int32_t count);

  /// True when there are sets and filtering `n` candidates of pools of
  /// `words` machine words by them costs less than testing each.
  bool PayFor(std::size_t n, std::size_t words) const {
    return setWords_ > 0 && fields_.size() * (n / 64 + 2) < n * words;
  }

  /// The candidates begin, begin + 1, ..., end - 1 that fit `pool`, in order,
  /// into `out`; returns how many.
  std::size_t FitsInRange(const std::uint64_t* pool, std::int32_t begin, std::int32_t end,
                          std::int32_t* out) {
    return FitsInRange(pool, begin, end, out, excluded_.data());
  }
  /// The same with `scratch` (ScratchWords() words) of the caller's, so that
  /// several threads may ask at once.
  std::size_t FitsInRange(const std::uint64_t* pool, std::int32_t begin, std::int32_t end, std::int32_t* out,
                          std::uint64_t* scratch) const;
  std::size_t ScratchWords() const { return setWords_; }

private:
  static constexpr std::size_t kMaxSetWords = std::size_t{1} << 17;

  const std::vector<PoolLayout::Field>& fields_;
  std::vector<std::size_t> setStart_;  // each letter's first set
  std::size_t setWords_ = 0;           // 64-bit words of one set; 0: no sets
  std::vector<std::uint64_t> sets_;
  std::vector<std::uint64_t> excluded_;  // scratch of FitsInRange
};

}  // namespace kl::search
