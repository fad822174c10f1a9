#pragma once
// What a search is asked and what it needs of its caller: the limits, the
// sink that takes its lines and decides whether it goes on, and the total a
// count gives. The engine's search and count work with these alone, below
// the rest of the engine's face (engine.h).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/line_format.h"

namespace kl {

/// How long a caller waits at most between two of its chances to process
/// events: the sink's OnLevelEnd while a search waits for its threads or
/// makes a table, and the `goOn` of a count.
inline constexpr std::chrono::milliseconds kPumpInterval{20};

/// The limits of one search.
struct SearchLimits {
  std::int32_t MinWords = 1;
  std::int32_t MaxWords = 2;
  std::int32_t MinWordLength = 2;
  bool KeepOrderings = false;  ///< true: every ordering of the same words is a line of its own
  /// Threads that search (0: one per core). With more than one, workers walk
  /// first words ahead and the calling thread makes every sink call, with the
  /// same lines in the same order and the same depth-1 calls; OnLevelEnd
  /// comes at least every kPumpInterval while it waits or passes lines on.
  std::int32_t Threads = 1;
  /// With more than one thread, the milliseconds the search first runs on
  /// the calling thread alone; only a search still going then takes the
  /// others (from where it is), and only if it still has long to go at the
  /// speed of its last first words (else it looks again a little later), so
  /// that short ones pay nothing for starting threads. A fifth of them when
  /// by then it has walked less than a twentieth of the first words and has
  /// far to go. 0: the threads at once.
  std::int32_t OneThreadMs = 25;
};

/// The number of anagrams Search would produce with no result limit, found without listing them.
struct AnagramTotal {
  std::uint64_t Count = 0;
  bool Saturated = false;  ///< the true count is larger than Count (which is then UINT64_MAX)
};

/// How far a count of all anagrams has come, for a caller's `goOn` to show or
/// to keep when it stops the count: the first words counted to their end and
/// the anagrams that begin with them, a lower bound of the total.
struct CountProgress {
  std::int32_t FirstWordsDone = 0;
  std::int32_t FirstWords = 0;  ///< 0 until known (a count over the parts never tells)
  AnagramTotal Counted;
};

/// What a sink took of lines passed at once.
struct LinesTaken {
  std::size_t Lines = 0;  ///< from the first on; fewer than all only when GoOn is false
  bool GoOn = true;       ///< as OnAnagram's answer after the last line taken
};

/// What the search needs of its surroundings, and who decides whether it goes
/// on: every call returns whether to go on, so that the result limit, a failed
/// write, cancel and quit are one mechanism. Once a call has said no, no
/// OnAnagram follows; the level being walked may still end (OnLevelEnd) and
/// the next first-level candidate may still be announced, as in the plain
/// walk, and then Search returns.
class SearchSink {
public:
  virtual ~SearchSink() = default;
  /// At depth 1, before each candidate is tried: the window shows "(resultCount kpl)" and steps
  /// its progress bar; returns whether to go on (false: cancel or quit, requested in a pump or
  /// before the search began).
  virtual bool OnFirstLevelCandidate(std::int64_t resultCount) = 0;
  /// The anagram number `resultCount` (1 for the first); returns whether to go on (false: the
  /// result limit, a failed write).
  virtual bool OnAnagram(std::int64_t resultCount, std::string_view text) = 0;
  /// The anagrams `firstResult`, `firstResult + 1`, … at once, one after another in `bytes`, line i
  /// ending at `ends[i]` (a search on several threads passes them so), each written in LinesFormat
  /// (its line end included): unless overridden, an OnAnagram call for each, up to the first that
  /// says no (a sink whose LinesFormat is not plain overrides it).
  virtual LinesTaken OnAnagrams(std::int64_t firstResult, std::string_view bytes,
                                std::span<const std::uint32_t> ends);
  /// How the lines passed at once to OnAnagrams are written: a search on several threads writes
  /// them so on its workers, and the thread that calls the sink only passes them on. OnAnagram
  /// always gets a line as the search makes it.
  virtual LineFormat LinesFormat() const { return {}; }
  /// A level has walked its candidates: the window processes its events; returns whether to go
  /// on (false: cancel, quit).
  virtual bool OnLevelEnd() = 0;
  /// False when the sink reads only how many anagrams there are, never their text (a count): a
  /// search on several threads then keeps no text of the lines that wait, and passes them to
  /// OnAnagrams with their text empty (every end 0).
  virtual bool TakesText() const { return true; }
  /// True when the sink (one that TakesText) takes each anagram as its words' numbers, their
  /// places among the candidates (Engine::CandidateWord), in place of its text: OnAnagramWords
  /// and OnAnagramsWords are called instead of OnAnagram and OnAnagrams, and a search on several
  /// threads keeps the numbers of the lines that wait, not their text.
  virtual bool TakesWords() const { return false; }
  /// The anagram number `resultCount` as its words' numbers, first word first; returns whether to
  /// go on, as OnAnagram does. Called only when TakesWords.
  virtual bool OnAnagramWords(std::int64_t resultCount, std::span<const std::int32_t> words);
  /// The anagrams `firstResult`, `firstResult + 1`, … at once as their words' numbers, one line
  /// after another in `words`, line i ending at `ends[i]`: unless overridden, an OnAnagramWords
  /// call for each, up to the first that says no.
  virtual LinesTaken OnAnagramsWords(std::int64_t firstResult, std::span<const std::int32_t> words,
                                     std::span<const std::uint32_t> ends);
};

}  // namespace kl
