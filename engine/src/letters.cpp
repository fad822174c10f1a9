#include "engine/letters.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kl {

bool FitsInLetters(std::string_view pool, std::string_view word) {
  if (word.size() > pool.size()) return false;
  std::array<std::int64_t, 256> counts{};
  for (char c : pool) ++counts[static_cast<unsigned char>(c)];
  for (char c : word) {
    if (--counts[static_cast<unsigned char>(c)] < 0) return false;
  }
  return true;
}

std::optional<std::string> RestLetters(std::string_view pool, std::string_view word) {
  if (!FitsInLetters(pool, word)) return std::nullopt;
  // Each letter of the word takes the leftmost free equal letter, so the letters
  // taken of one byte value are its first occurrences in the pool.
  std::array<std::int64_t, 256> take{};
  for (char c : word) ++take[static_cast<unsigned char>(c)];
  std::string rest;
  rest.reserve(pool.size() - word.size());
  for (char c : pool) {
    auto& t = take[static_cast<unsigned char>(c)];
    if (t > 0) {
      --t;
    } else {
      rest += c;
    }
  }
  return rest;
}

std::uint32_t AnagramSignature(std::span<const std::int32_t> numbers) {
  std::vector<std::int32_t> sorted(numbers.begin(), numbers.end());
  std::sort(sorted.begin(), sorted.end());
  // Wrapping 32-bit arithmetic: shifts drop the bits that leave the word.
  std::uint32_t signature = static_cast<std::uint32_t>(sorted.size()) << 27;
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    const std::uint32_t shifted = k < 32 ? static_cast<std::uint32_t>(sorted[k]) << k : 0u;
    signature += 5u * shifted;
  }
  return signature;
}

}  // namespace kl
