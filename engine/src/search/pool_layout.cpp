/*
 * Counts the source's bytes, gives each one that occurs a bit field in byte order, then packs
 * words into those fields. The Pools constructor runs Pack once per candidate and stores the
 * results end to end, Words() apart. Pools keeps only a reference to the layout, which must
 * outlive it.
 */
#include "search/pool_layout.h"

#include <algorithm>
#include <bit>

#include "word_store.h"

namespace kl::search {

PoolLayout::PoolLayout(std::string_view source) {
  std::array<std::int64_t, 256> counts{};
  for (char c : source) ++counts[static_cast<unsigned char>(c)];
  words = 0;
  unsigned used = 64;  // bits used in the current word; 64 opens a new one
  for (int b = 0; b < 256; ++b) {
    wordOf[static_cast<std::size_t>(b)] = -1;
    const std::int64_t count = counts[static_cast<std::size_t>(b)];
    if (count == 0) continue;
    // A count of 5 needs 3 bits, so its field is 4 wide: mask 7, guard at bit 3.
    const unsigned width = static_cast<unsigned>(std::bit_width(static_cast<std::uint64_t>(count))) + 1;
    // A field never straddles two words, so the borrow of a subtraction stays within its word.
    if (used + width > 64) {
      ++words;
      guards.push_back(0);
      used = 0;
    }
    wordOf[static_cast<std::size_t>(b)] = static_cast<std::int32_t>(words - 1);
    fieldOf[static_cast<std::size_t>(b)] = static_cast<std::int32_t>(fields.size());
    shiftOf[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(used);
    fields.push_back(
        Field{words - 1, used, static_cast<std::uint64_t>(count), (std::uint64_t{1} << (width - 1)) - 1});
    guards.back() |= std::uint64_t{1} << (used + width - 1);
    used += width;
  }
  // An empty source still gets one word, with no guards, so RunSearch takes Pools<1>.
  if (words == 0) {
    words = 1;
    guards.push_back(0);
  }
}

void PoolLayout::Pack(std::string_view text, std::uint64_t* out) const {
  std::fill(out, out + words, 0);
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    out[wordOf[b]] += std::uint64_t{1} << shiftOf[b];
  }
}

template <std::size_t N>
Pools<N>::Pools(const WordStore& candidates, const PoolLayout& layout)
    : layout_(layout), n_(N ? N : layout.words) {
  const std::int32_t count = candidates.Count();
  packed_.resize(static_cast<std::size_t>(count) * Words());
  lengths_.resize(static_cast<std::size_t>(count));
  letters_.resize(static_cast<std::size_t>(count));
  for (std::int32_t c = 0; c < count; ++c) {
    const std::string_view w = candidates.At(c);
    layout.Pack(w, &packed_[static_cast<std::size_t>(c) * Words()]);
    lengths_[static_cast<std::size_t>(c)] = static_cast<std::int64_t>(w.size());
    std::uint64_t letters = 0;
    // With more than 64 fields the shift would be undefined; the bits stay 0 and LettersData()
    // gives null.
    if (layout.fields.size() <= 64) {
      for (const char ch : w) letters |= std::uint64_t{1} << layout.fieldOf[static_cast<unsigned char>(ch)];
    }
    letters_[static_cast<std::size_t>(c)] = letters;
  }
}

// The constructor is defined here, so every N that RunSearch picks must be instantiated here.
template class Pools<0>;
template class Pools<1>;
template class Pools<2>;
template class Pools<3>;
template class Pools<4>;

}  // namespace kl::search
