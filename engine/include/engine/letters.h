#pragma once
// The letter test of candidate selection: can a word be spelled from a pool of
// letters, each letter of the pool serving once? Letters are bytes; nothing is
// folded here. Selection tests every dictionary word against one pool, so the
// pool is counted once and each word costs only its own letters.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kl {

/// A pool of letters, counted by byte value.
class LetterPool {
public:
  explicit LetterPool(std::string_view pool) : size_(pool.size()) {
    for (char c : pool) ++counts_[static_cast<unsigned char>(c)];
  }

  /// True when no byte occurs more often in `word` than in the pool. The pool
  /// is the same afterwards.
  bool Fits(std::string_view word) {
    if (word.size() > size_) return false;
    // Take the word's letters out until one is missing, then put back what was taken.
    std::size_t taken = 0;
    while (taken < word.size() && --counts_[static_cast<unsigned char>(word[taken])] >= 0) ++taken;
    const bool fits = taken == word.size();
    const std::size_t back = fits ? taken : taken + 1;
    for (std::size_t k = 0; k < back; ++k) ++counts_[static_cast<unsigned char>(word[k])];
    return fits;
  }

private:
  std::array<std::int32_t, 256> counts_{};
  std::size_t size_;
};

/// True when no byte occurs more often in `word` than in `pool`.
inline bool FitsInLetters(std::string_view pool, std::string_view word) {
  return LetterPool(pool).Fits(word);
}

}  // namespace kl
