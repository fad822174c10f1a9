#pragma once
// The letter test shared by candidate selection and the search: can a word be
// spelled from a pool of letters, each letter of the pool serving once? Letters
// are bytes; nothing is folded here.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kl {

/// True when no byte occurs more often in `word` than in `pool`.
bool FitsInLetters(std::string_view pool, std::string_view word);

/// The pool without the letters of `word`, the rest in pool order (each letter
/// of the word takes the leftmost free equal letter), or nullopt when the word
/// does not fit.
std::optional<std::string> RestLetters(std::string_view pool, std::string_view word);

/// The 32-bit signature of an anagram's Numbers (any order): the word count
/// times 2^27 plus 5 times the sorted Numbers weighted by 2^0, 2^1, ..., modulo
/// 2^32. Equal word sets give equal signatures, but different sets can share
/// one (2, 5 and 4, 4 do), so it may only serve as a hash, never as the test.
std::uint32_t AnagramSignature(std::span<const std::int32_t> numbers);

}  // namespace kl
