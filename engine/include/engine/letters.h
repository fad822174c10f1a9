#pragma once
// The letter test of candidate selection: can a word be spelled from a pool of
// letters, each letter of the pool serving once? Letters are bytes; nothing is
// folded here. Selection tests every dictionary word against one pool, so the
// pool is counted once and each word costs only its own letters. A word's
// letter mask, kept beside a prepared dictionary, lets selection pass over
// most words without reading them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kl {

/// The set of letters in `text`, one bit for each of a–z, ä, ö, å, '-' and
/// the apostrophe, and one bit for all other bytes together. A word whose mask
/// has a bit that a pool's has not cannot be spelled from the pool.
inline std::uint32_t LetterMask(std::string_view text) {
  static constexpr std::array<std::uint32_t, 256> kBit = [] {
    std::array<std::uint32_t, 256> bits{};
    bits.fill(1u << 31);
    for (unsigned c = 'a'; c <= 'z'; ++c) bits[c] = 1u << (c - 'a');
    bits[0xE4] = 1u << 26;  // ä
    bits[0xF6] = 1u << 27;  // ö
    bits[0xE5] = 1u << 28;  // å
    bits['-'] = 1u << 29;
    bits['\''] = 1u << 30;
    return bits;
  }();
  std::uint32_t mask = 0;
  for (char c : text) mask |= kBit[static_cast<unsigned char>(c)];
  return mask;
}

/// A pool of letters, counted by byte value.
class LetterPool {
public:
  explicit LetterPool(std::string_view pool) : size_(pool.size()), mask_(LetterMask(pool)) {
    for (char c : pool) ++counts_[static_cast<unsigned char>(c)];
  }

  /// The pool's LetterMask.
  std::uint32_t Mask() const { return mask_; }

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
  std::uint32_t mask_;
};

/// True when no byte occurs more often in `word` than in `pool`.
inline bool FitsInLetters(std::string_view pool, std::string_view word) {
  return LetterPool(pool).Fits(word);
}

}  // namespace kl
