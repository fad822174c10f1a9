#pragma once
// The ranking of anagram lines: how common each word is (the commonness table
// beside a dictionary, `suomi.dic.freq`), and the score of a whole line, by
// which the best-first order sorts. Standard C++ only. How the score is made
// is described at LineScorer in rank.cpp and in the help (tulokset.html).

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input_file.h"

namespace kl {

/// The largest commonness table read: the whole file is kept in memory (the
/// bundled one is some 7 MB).
inline constexpr std::uint64_t kMostCommonnessBytes = std::uint64_t{128} << 20;

/// One word's line of a commonness table: WORD TAB F TAB L TAB K.
struct WordCommonness {
  std::uint8_t Form = 0;  ///< F: 0 (in no list) to 15 (the commonest form)
  std::uint8_t Base = 0;  ///< L: the same for its base word
  char Class = 'n';       ///< K: the word class letter (n, a, v, s, p, u, c, k, r, h, e, q, x, f, g)
};

/// The commonness table of one dictionary, read from the file named after it
/// with ".freq" added. A word without a line is a rare ordinary word.
class CommonnessTable {
public:
  CommonnessTable();
  ~CommonnessTable();
  CommonnessTable(CommonnessTable&&) noexcept;
  CommonnessTable& operator=(CommonnessTable&&) noexcept;

  /// Reads the table at `path`, replacing what was held. Lines that are not
  /// understood are skipped. Returns false (and holds nothing) when there is
  /// no such file or it cannot be read: a pipe, a device, a folder, a file
  /// larger than kMostCommonnessBytes or a read error (each of those also
  /// gives a message to TakeProblems; a missing table is no problem).
  bool Load(const std::string& path);
  /// Names the table at `path` to be read when it is first asked for, so that
  /// a start that never ranks does not read it.
  void LoadLater(const std::string& path);
  /// Names a second table (the names list's, beside the dictionary's), read
  /// likewise when first asked for, for the words the first has no line for.
  /// Held until the next Load, LoadLater or Clear.
  void AlsoLater(const std::string& path);
  /// Reads a table from bytes already in memory (tests).
  void LoadFromBytes(std::string_view bytes);
  void Clear();
  /// The messages (code page 1252) of the tables that are there but could not
  /// be read since the last call, the second table's included: the run shows
  /// them once and ranks without those tables.
  std::vector<std::string> TakeProblems() const;
  /// True when a table was read: without one, lines rank by their shape alone.
  bool Loaded() const;
  /// Number of words with a line (in both tables, a word in both counted twice).
  std::size_t Size() const;
  /// The word's line (code page 1252, as in the dictionary), else its line in
  /// the second table, or a rare ordinary word's when it has none.
  WordCommonness Find(std::string_view word) const;

private:
  struct Data;
  /// Reads the table from these `size` bytes, which it keeps.
  void Adopt(std::unique_ptr<char[]> bytes, std::size_t size);
  /// The table, read first if it was named by LoadLater.
  const Data& Ready() const;
  bool Read(const std::string& path);
  std::unique_ptr<Data> data_;
  std::unique_ptr<CommonnessTable> also_;      // AlsoLater's
  mutable std::vector<std::string> problems_;  // for TakeProblems
};

/// The message for the commonness table at `path` that `file` could not
/// open, or whose reading failed with `readError`.
std::string CommonnessProblemMessage(const std::string& path, const InputFile& file, int readError = 0);

/// The path of the commonness table of the dictionary at `dictionaryPath`.
std::string CommonnessPath(const std::string& dictionaryPath);

/// What one word brings to a line's score.
struct WordScore {
  std::int32_t Value = 0;  ///< commonness and the word's own marks (see rank.cpp)
  std::int32_t Place = 0;  ///< where the word goes in a line's fixed order: lower first
};

/// The scoring of the lines of one source text over one commonness table
/// (null or not loaded: the line's shape alone). Cheap to ask once made; the
/// table must outlive it.
class LineScorer {
public:
  LineScorer(std::string_view sourceText, const CommonnessTable* table);
  /// One word (code page 1252, lower case as in the dictionary).
  WordScore Word(std::string_view word) const;
  /// A line of words separated by single spaces.
  std::int32_t Line(std::string_view line) const;
  /// The score of a line whose words have these scores.
  static std::int32_t Combine(const WordScore* words, std::size_t count);
  /// The same from the weakest value, the sum and the number of words (inline: a best-first run
  /// asks it for every line).
  static std::int32_t Combine(std::int32_t weakest, std::int64_t sum, std::size_t count) {
    constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min() / 2;
    constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max() / 2;
    if (count == 0) return static_cast<std::int32_t>(kLow);
    const auto n = static_cast<std::int64_t>(count);
    // The mean rounded down, also below zero.
    const std::int64_t mean = sum >= 0 ? sum / n : -((-sum + n - 1) / n);
    const std::int64_t score = kWeakestWeight * std::int64_t{weakest} + mean - kPerWord * (n - 1);
    return static_cast<std::int32_t>(score < kLow ? kLow : score > kHigh ? kHigh : score);
  }
  /// Combine's inverse for a keeper of the best lines: the least sum with
  /// which a line of `count` words, the weakest worth `weakest`, scores above
  /// `threshold` (any threshold Combine can give). A line below it cannot
  /// enter, which is known without the division of the mean.
  static std::int64_t LeastSumAbove(std::int32_t threshold, std::int32_t weakest, std::size_t count) {
    // 2 w + floor(sum / n) - 30 (n - 1) > T exactly when floor(sum / n) >= T - 2 w + 30 (n - 1) + 1.
    const auto n = static_cast<std::int64_t>(count);
    return n * (std::int64_t{threshold} - kWeakestWeight * std::int64_t{weakest} + kPerWord * (n - 1) + 1);
  }

private:
  // A line is as good as its weakest word, twice over, and its mean; each
  // word after the first costs it.
  static constexpr std::int64_t kWeakestWeight = 2;
  static constexpr std::int64_t kPerWord = 30;

  const CommonnessTable* table_;
  std::vector<std::string> sourceWords_;  // the source's words, lower case
  std::string sourceLetters_;             // the source without its spaces, lower case
};

/// LineScorer(sourceText, table).Line(line): higher is better.
std::int32_t ScoreLine(std::string_view line, std::string_view sourceText, const CommonnessTable* table);

/// Puts the words of `line` into the fixed order of a word set (by Place,
/// ties kept as they are), the first `keep` words left in front as they are.
std::string OrderWords(std::string_view line, const LineScorer& scorer, std::size_t keep = 0);

}  // namespace kl
