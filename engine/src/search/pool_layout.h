#pragma once
// Letter pools packed into 64-bit words. Every search step asks whether a word
// fits the letters left and takes it out of them; with one count per letter
// of the source in a bit field just wide enough for the source's count plus a
// guard bit, the fit test is an OR, a subtraction and a mask per machine word,
// and taking a word out is a subtraction. PoolLayout places the fields (once
// per search); Pools<N> holds every candidate's pool and the operations on
// pools, with N the number of machine words known at compile time (0: only at
// run time), because these few loops are most of the search's time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kl {

class WordStore;

namespace search {

/// Where each letter's count lives in a packed pool.
struct PoolLayout {
  /// A letter of the source: its field and the source's count of it.
  struct Field {
    std::size_t word;
    unsigned shift;
    std::uint64_t count;
    std::uint64_t mask;  ///< the count's bits, below the guard bit, from bit 0
  };

  explicit PoolLayout(std::string_view source);

  /// The counts of `text`, whose letters all occur in the source no more often
  /// than there (true of every candidate and of the source itself).
  void Pack(std::string_view text, std::uint64_t* out) const;

  /// The count of `field`'s letter in `pool`.
  static std::uint64_t Count(const std::uint64_t* pool, const Field& field) {
    return (pool[field.word] >> field.shift) & field.mask;
  }

  std::size_t words = 1;
  std::array<std::int32_t, 256> wordOf{};
  std::array<std::uint8_t, 256> shiftOf{};
  std::array<std::int32_t, 256> fieldOf{};  ///< a letter's place in `fields`
  std::vector<std::uint64_t> guards;        ///< the guard bit of every field, per word
  std::vector<Field> fields;                ///< in the order of their letters' bytes
};

/// The candidates' pools and the operations on pools of N machine words.
template <std::size_t N>
class Pools {
public:
  Pools(const WordStore& candidates, const PoolLayout& layout);

  std::size_t Words() const {
    if constexpr (N != 0) {
      return N;
    } else {
      return n_;
    }
  }
  std::int32_t Count() const { return static_cast<std::int32_t>(lengths_.size()); }
  const std::uint64_t* Of(std::int32_t c) const { return &packed_[static_cast<std::size_t>(c) * Words()]; }
  /// Every candidate's pool, Words() apart.
  const std::uint64_t* Data() const { return packed_.data(); }
  /// Every candidate's Letters, or null when they are not known.
  const std::uint64_t* LettersData() const { return layout_.fields.size() <= 64 ? letters_.data() : nullptr; }
  std::int64_t Length(std::int32_t c) const { return lengths_[static_cast<std::size_t>(c)]; }
  /// Which of the source's letters candidate `c` holds, a bit per field (none
  /// known for sources of more than 64 different letters).
  std::uint64_t Letters(std::int32_t c) const { return letters_[static_cast<std::size_t>(c)]; }
  /// Which letters `pool` holds, in the same bits.
  std::uint64_t LettersIn(const std::uint64_t* pool) const {
    std::uint64_t in = 0;
    const auto& fields = layout_.fields;
    if (fields.size() > 64) return 0;
    for (std::size_t f = 0; f < fields.size(); ++f)
      in |= std::uint64_t{PoolLayout::Count(pool, fields[f]) != 0} << f;
    return in;
  }
  const std::vector<PoolLayout::Field>& Fields() const { return layout_.fields; }
  const PoolLayout& Layout() const { return layout_; }

  /// The guard bit of a field stays set after the subtraction exactly when
  /// the pool holds at least as many of that letter as the word.
  bool Fits(const std::uint64_t* pool, const std::uint64_t* word) const {
    const std::uint64_t* guards = layout_.guards.data();
    std::uint64_t bad = 0;
    for (std::size_t k = 0; k < Words(); ++k)
      bad |= (((pool[k] | guards[k]) - word[k]) & guards[k]) ^ guards[k];
    return bad == 0;
  }
  /// `pool` less `word` (which fits it) into `out`.
  void Subtract(std::uint64_t* out, const std::uint64_t* pool, const std::uint64_t* word) const {
    for (std::size_t k = 0; k < Words(); ++k) out[k] = pool[k] - word[k];
  }
  /// The letters of two words together (which fit the source together).
  void Add(std::uint64_t* out, const std::uint64_t* a, const std::uint64_t* b) const {
    for (std::size_t k = 0; k < Words(); ++k) out[k] = a[k] + b[k];
  }
  bool Equal(const std::uint64_t* a, const std::uint64_t* b) const {
    for (std::size_t k = 0; k < Words(); ++k) {
      if (a[k] != b[k]) return false;
    }
    return true;
  }
  /// A hash that is linear in the letter counts: the hash of a pool less a
  /// word is the pool's hash less the word's, one subtraction per lookup.
  std::uint64_t LinearHash(const std::uint64_t* pool) const {
    std::uint64_t h = 0;
    for (std::size_t k = 0; k < Words(); ++k) h += pool[k] * (0x9E3779B97F4A7C15ull + 2 * k);
    return h;
  }
  /// A well-mixed hash of a pool.
  std::uint64_t Hash(const std::uint64_t* pool) const {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (std::size_t k = 0; k < Words(); ++k) {
      h ^= pool[k] + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
      h *= 0xFF51AFD7ED558CCDull;
    }
    return h ^ (h >> 33);
  }

private:
  const PoolLayout& layout_;
  std::size_t n_;
  std::vector<std::uint64_t> packed_;  // Words() per candidate
  std::vector<std::int64_t> lengths_;
  std::vector<std::uint64_t> letters_;
};

}  // namespace search
}  // namespace kl
