#pragma once
// The anagram engine: the word lists, dictionary loading, letter matching,
// candidate selection, the search and the suppression of repeated orderings.
// Standard C++ only: it knows no window, no settings store and no Qt.
//
// (Owned by the engine's developer; the members below are the ones the run
// and the window rely on and stay.)

#include <cstdint>

namespace kl {

class Engine {
public:
  /// Number of words in the dictionary (WordCount).
  std::int32_t WordCount() const;
  /// Releases the dictionary (FreeList(WordList)); WordCount becomes 0.
  void ReleaseWordList();
};

}  // namespace kl
