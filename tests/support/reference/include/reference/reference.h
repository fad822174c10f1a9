#pragma once
// The plain anagram search, written step by step as the program's search was
// first designed: every level walks the whole candidate list and tests each
// word with the mark-based letter test. It is slow on purpose and is the one
// model of the search that the fast engine is checked against (the
// differential tests, the fuzz targets) and timed against (bench/). It
// differs from the first design only where that was wrong or limited: the
// repeat test compares the exact sorted word Numbers, and neither the pool nor
// the depth has a fixed cap. It makes the same sink calls as the engine.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"

namespace kl::reference {

struct Candidate {
  std::string Word;
  std::int32_t Number = 0;
};

/// Every word of `words` (Numbers 1, 2, ... in order) that fits `sourceLetters`
/// and has a length in [minWordLength, maxWordLength], in order.
std::vector<Candidate> SelectCandidates(const std::vector<std::string>& words, std::string_view sourceLetters,
                                        std::int32_t minWordLength, std::int32_t maxWordLength);

/// The mark-based letter test. `marks` gets one entry per pool letter: 1 where
/// a letter of the word took it.
bool FitsInLetters(std::string_view pool, std::string_view word, std::vector<std::uint8_t>& marks);

struct SearchResult {
  std::int64_t Count = 0;  ///< the OnAnagram calls made
  bool Exhausted = false;  ///< the work budget ran out: what was found until then is exact
};

/// Runs the search over `candidates`. It gives up (Exhausted) after
/// `workBudget` letter tests and completed words, so that a fuzzed input
/// cannot hold the fuzzer for long.
SearchResult Search(const std::vector<Candidate>& candidates, std::string_view sourceLetters,
                    const SearchLimits& limits, SearchSink& sink,
                    std::int64_t workBudget = std::numeric_limits<std::int64_t>::max());

}  // namespace kl::reference
