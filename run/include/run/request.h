#pragma once
// What a run is asked, as one value: the main window fills it from its
// controls and settings, the command-line tool from its options, and the run
// reads nothing else of either (only the source text again, after its first
// pump, through the window operations). A new option is a member here, the
// two faces that fill it and the code that uses it. Standard C++ only.

#include <cstdint>
#include <string>
#include <vector>

namespace kl {

/// The most anagrams a run produces unless asked otherwise (its sink stops the
/// search there); the search itself has no limit.
inline constexpr std::int32_t kResultLimit = 32766;

/// The most anagrams a best-first run goes through unless asked otherwise.
inline constexpr std::int64_t kDefaultVisitBound = 100'000'000;

/// The order in which a run's rows end up.
enum class ResultOrder {
  Found,  ///< the search's order, as the rows are found (the default)
  Best,   ///< the best rows first by ScoreLine, ties in the found order
};

/// The words that steer a run: those every anagram contains (pinned) and
/// those none contains (excluded). A word is pinned or excluded, never both:
/// the later choice wins. Words are compared case-folded (code page 1252) and
/// kept as given, in the order chosen; an entry with spaces is one choice.
class SteeringWords final {
public:
  /// Pins `word`: it leaves the excluded words, and an earlier pin of it
  /// gives way to this one at the end of the pinned words.
  void Pin(const std::string& word);
  /// Excludes `word`, the same way round.
  void Exclude(const std::string& word);
  /// Both lists at once, as a dialog gives them: a word in both is pinned.
  void Set(const std::vector<std::string>& pinned, const std::vector<std::string>& excluded);
  void Clear();

  bool IsPinned(const std::string& word) const;
  bool IsExcluded(const std::string& word) const;
  bool Empty() const { return pinned_.empty() && excluded_.empty(); }
  const std::vector<std::string>& Pinned() const { return pinned_; }
  const std::vector<std::string>& Excluded() const { return excluded_; }

  friend bool operator==(const SteeringWords&, const SteeringWords&) = default;

private:
  std::vector<std::string> pinned_;
  std::vector<std::string> excluded_;
};

/// One press of the start button, or one run of the tool. Texts are code page 1252.
struct Request {
  /// The source text as typed when the run is asked; the run checks it, and
  /// reads the window's again after its first pump (an edit made meanwhile
  /// reaches the letters).
  std::string SourceText;
  /// The four limits: the shortest and the longest word, the fewest and the
  /// most words (each as given: a minimum above its maximum finds nothing).
  std::int32_t MinWordLength = 2;
  std::int32_t MaxWordLength = 12;
  std::int32_t MinWords = 1;
  std::int32_t MaxWords = 2;
  /// true: every ordering of the same words is a row of its own.
  bool KeepOrderings = false;
  ResultOrder Order = ResultOrder::Found;
  /// Pinned words (their letters are taken out of the source first; they
  /// count in the word limits but not in the length limits; each row begins
  /// with them) and excluded ones (never used).
  SteeringWords Steering;
  /// true: the names list's words follow the dictionary's (read by the
  /// dictionary's loading, which each face asks for with this).
  bool Names = false;
  /// true: a word of an anagram may also be a compound, a first part of the
  /// dictionary's first-parts list joined to a word (the window's
  /// `Yhdyssanat` setting, the tool's --compounds).
  bool Compounds = false;
  /// true: the run also counts all anagrams of the request, unless it is
  /// cancelled, quit or runs out of memory.
  bool CountAll = false;
  /// Threads the search uses (0: one per core; 1: the run's own thread only).
  std::int32_t Threads = 0;
  /// The most anagrams the run produces; 0 (or less) means no limit.
  std::int32_t ResultLimit = kResultLimit;
  /// Best: the most anagrams the run goes through (0 or less: no bound).
  std::int64_t VisitBound = kDefaultVisitBound;
  /// Best: whether the first rows show as found during the run (the window:
  /// yes; the tool, which writes each row once: no).
  bool LiveRows = true;
};

}  // namespace kl
