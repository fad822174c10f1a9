#pragma once
// The scores of one run's candidates, made once when a best-first run starts:
// every word of every anagram is a candidate, and the best-first order asks
// for the words of millions of lines. A word is known by its key, its first 16
// bytes as two numbers and its length, read in two or three loads that stay
// inside the word; the table keeps each candidate's key in its slot, so that a
// look-up is a multiplication and one or two slots compared, with no walk over
// the word's text (a word longer than 16 bytes compares its rest as well). A
// smaller table of bounds, the best value among the candidates of a bucket,
// lets a line that cannot enter the best rows go by without a look-up.
//
// The loads begin at the word's first byte: the search has just written the
// line's last word there in one piece, and a load that spans the pieces of
// several recent writes waits for them to reach the cache.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "run/rank.h"

namespace kl {

/// A word's first 16 bytes and its length.
struct WordKey {
  std::uint64_t A = 0;  ///< bytes 0 to 7, the lowest byte first; those past the word zero
  std::uint64_t B = 0;  ///< bytes 8 to 15, the same
  std::uint32_t Length = 0;

  bool operator==(const WordKey&) const = default;

  /// The key of the `length` bytes at `word`, reading none outside them.
  static WordKey Of(const char* word, std::size_t length) {
    WordKey key;
    key.Length = static_cast<std::uint32_t>(length);
    if (length >= 8) {
      key.A = Load8(word);
      if (length >= 16) {
        key.B = Load8(word + 8);
      } else if (length > 8) {
        key.B = Load8(word + length - 8) >> (8 * (16 - length));
      }
    } else if (length >= 4) {
      // Two loads of four that overlap: the bytes they share are the same.
      key.A = Load4(word) | (Load4(word + length - 4) << (8 * (length - 4)));
    } else if (length > 0) {
      const auto byte = [word](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(word[i])}; };
      key.A = byte(0) | (byte(length / 2) << (8 * (length / 2))) | (byte(length - 1) << (8 * (length - 1)));
    }
    return key;
  }
  /// Where the first space among the key's bytes is, or -1.
  int FirstSpace() const {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kSpaces = kOnes * ' ';
    // A zero byte of x is a space; the lowest byte marked is one (a mark
    // above it may be false), and the zero bytes past the word are none.
    const std::uint64_t a = A ^ kSpaces;
    const std::uint64_t inA = (a - kOnes) & ~a & (kOnes << 7);
    if (inA != 0) return std::countr_zero(inA) / 8;
    const std::uint64_t b = B ^ kSpaces;
    const std::uint64_t inB = (b - kOnes) & ~b & (kOnes << 7);
    if (inB != 0) return 8 + std::countr_zero(inB) / 8;
    return -1;
  }
  /// For a key of at most 16 bytes: the key of its first n bytes.
  WordKey Prefix(std::size_t n) const {
    WordKey key;
    key.Length = static_cast<std::uint32_t>(n);
    if (n >= 8) {
      key.A = A;
      key.B = B & LowBytes(n - 8);
    } else {
      key.A = A & LowBytes(n);
    }
    return key;
  }
  /// For a key of at most 16 bytes: the key of the bytes after its first n (n ≥ 1).
  WordKey After(std::size_t n) const {
    WordKey key;
    key.Length = static_cast<std::uint32_t>(Length - n);
    if (n < 8) {
      key.A = (A >> (8 * n)) | (B << (64 - 8 * n));
      key.B = B >> (8 * n);
    } else if (n < 16) {
      key.A = B >> (8 * (n - 8));
    }
    return key;
  }
  std::uint64_t Hash() const { return (A ^ (B * 0x9E3779B97F4A7C15ull) ^ Length) * 0xD6E8FEB86659FD93ull; }

private:
  // The lowest n bytes (n from 0 to 8).
  static std::uint64_t LowBytes(std::size_t n) {
    return n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
  }
  // The bytes at p as a number whose lowest byte is p[0], on any machine.
  template <std::size_t N>
  static std::uint64_t LoadLittle(const char* p) {
    if constexpr (std::endian::native == std::endian::little) {
      std::conditional_t<N == 8, std::uint64_t, std::uint32_t> v = 0;
      std::memcpy(&v, p, N);
      return v;
    } else {
      std::uint64_t v = 0;
      for (std::size_t i = N; i > 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i - 1]);
      return v;
    }
  }
  static std::uint64_t Load8(const char* p) { return LoadLittle<8>(p); }
  static std::uint64_t Load4(const char* p) { return LoadLittle<4>(p); }
};

class CandidateScores {
public:
  /// The largest value a word can get (see rank.cpp).
  static constexpr std::int32_t kMaxValue = 10 * 12;

  void Add(std::string_view word, WordScore score);
  /// After the last Add.
  void Seal();

  /// At least the value of the candidate with this key: the best of the
  /// candidates of its bucket. A word that is no candidate is bounded by no
  /// more than they are.
  std::int32_t Bound(const WordKey& key) const {
    if (bounds_.empty()) return kMaxValue;
    return kBoundStep * bounds_[static_cast<std::size_t>(key.Hash() >> boundShift_)];
  }
  /// The score of the candidate with this key whose bytes are at `word`, or
  /// null for a word that is none.
  const WordScore* Find(const WordKey& key, const char* word) const {
    if (slots_.empty() || key.Length == 0) return nullptr;
    for (auto i = static_cast<std::size_t>(key.Hash() >> shift_);; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.Length == 0) return nullptr;
      if (s.A == key.A && s.B == key.B && s.Length == key.Length &&
          (key.Length <= 16 || std::memcmp(rests_.data() + s.Rest, word + 16, key.Length - 16) == 0))
        return &s.Score;
    }
  }

private:
  struct Slot {  // a key's fields, so that the slot takes 32 bytes
    std::uint64_t A = 0;
    std::uint64_t B = 0;
    std::uint32_t Length = 0;  // 0: an empty slot (no candidate is empty)
    std::uint32_t Rest = 0;    // a long word: where its bytes past the 16th are in rests_
    WordScore Score;
  };

  std::vector<std::pair<std::string_view, WordScore>> pending_;
  std::vector<Slot> slots_;
  std::string rests_;
  std::size_t mask_ = 0;
  int shift_ = 63;
  // A value in a byte: the multiple of kBoundStep at or above it (a word's
  // value is at most kMaxValue; one far below keeps the byte's lowest, above it).
  static constexpr std::int32_t kBoundStep = 4;
  static std::int8_t BoundOf(std::int32_t value) {
    const std::int32_t up = value >= 0 ? (value + kBoundStep - 1) / kBoundStep : value / kBoundStep;
    return static_cast<std::int8_t>(std::clamp(up, -127, 127));
  }
  std::vector<std::int8_t> bounds_;  // by the hash's top bits: the best value of the candidates there
  int boundShift_ = 63;
};

}  // namespace kl
