/*
 * Builds one bitmap for each letter and count, bit c standing for candidate c, and answers range
 * queries by joining the bitmaps that rule candidates out. The constructor lays them out in one
 * flat array indexed through setStart_, which FitsInRange only reads. Without bitmaps setWords_ is
 * 0 and PayFor says no, so it must be asked before filtering.
 */
#include "search/letter_sets.h"

#include <algorithm>
#include <bit>

namespace kl::search {

LetterSets::LetterSets(const std::vector<PoolLayout::Field>& fields, const std::uint64_t* packed,
                       std::size_t stride, const std::uint64_t* letters, std::int32_t count)
    : fields_(fields) {
  setWords_ = (static_cast<std::size_t>(count) + 63) / 64;
  std::size_t sets = 0;
  for (const PoolLayout::Field& field : fields_) {
    setStart_.push_back(sets);
    sets += static_cast<std::size_t>(field.count);
  }
  if (sets * setWords_ > kMaxSetWords || count == 0) {
    setWords_ = 0;
    return;
  }
  sets_.assign(sets * setWords_, 0);
  for (std::int32_t c = 0; c < count; ++c) {
    const std::uint64_t* word = packed + static_cast<std::size_t>(c) * stride;
    const std::uint64_t bit = std::uint64_t{1} << (c & 63);
    const auto at = static_cast<std::size_t>(c) / 64;
    const auto enter = [&](std::size_t f) {
      const std::uint64_t held = PoolLayout::Count(word, fields_[f]);
      // A candidate with three of a letter enters that letter's first three sets. A count above
      // the field's own would spill into the next letter's sets.
      for (std::uint64_t j = 1; j <= held; ++j) {
        sets_[(setStart_[f] + static_cast<std::size_t>(j) - 1) * setWords_ + at] |= bit;
      }
    };
    if (letters != nullptr) {  // only the letters the word holds
      for (std::uint64_t in = letters[c]; in != 0; in &= in - 1)
        enter(static_cast<std::size_t>(std::countr_zero(in)));
    } else {
      for (std::size_t f = 0; f < fields_.size(); ++f) enter(f);
    }
  }
  excluded_.resize(setWords_);
}

std::size_t LetterSets::FitsInRange(const std::uint64_t* pool, std::int32_t begin, std::int32_t end,
                                    std::int32_t* out, std::uint64_t* scratch) const {
  if (begin >= end) return 0;
  const std::size_t firstWord = static_cast<std::size_t>(begin) / 64;
  const std::size_t lastWord = static_cast<std::size_t>(end - 1) / 64;
  std::uint64_t* excluded = scratch;
  std::fill(excluded + firstWord, excluded + lastWord + 1, 0);
  for (std::size_t f = 0; f < fields_.size(); ++f) {
    const std::uint64_t held = PoolLayout::Count(pool, fields_[f]);
    if (held >= fields_[f].count) continue;
    // Sets number from 0, so with 2 held this is the set of at least 3, whose candidates need more
    // than the pool has.
    const std::uint64_t* set = &sets_[(setStart_[f] + static_cast<std::size_t>(held)) * setWords_];
    for (std::size_t w = firstWord; w <= lastWord; ++w) excluded[w] |= set[w];
  }
  std::size_t kept = 0;
  for (std::size_t w = firstWord; w <= lastWord; ++w) {
    std::uint64_t bits = ~excluded[w];
    // For begin 70 and end 130, the first word loses bits 0 to 5 and the last keeps only bits 0
    // and 1.
    if (w == firstWord) bits &= ~std::uint64_t{0} << (static_cast<unsigned>(begin) & 63);
    if (w == lastWord) bits &= ~std::uint64_t{0} >> (63 - (static_cast<unsigned>(end - 1) & 63));
    for (; bits != 0; bits &= bits - 1) {
      out[kept++] = static_cast<std::int32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
    }
  }
  return kept;
}

}  // namespace kl::search
