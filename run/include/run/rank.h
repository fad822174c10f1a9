#pragma once
// The ranking of anagram lines: how common each word is (the commonness table
// beside a dictionary, `suomi.dic.freq`), and the score of a whole line, by
// which the best-first order sorts. Standard C++ only. How the score is made
// is described at LineScorer in rank.cpp and in the help (tulokset.html).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kl {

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
  /// no such file or it cannot be read.
  bool Load(const std::string& path);
  /// Reads a table from bytes already in memory (tests).
  void LoadFromBytes(std::string_view bytes);
  void Clear();
  /// True when a table was read: without one, lines rank by their shape alone.
  bool Loaded() const;
  /// Number of words with a line.
  std::size_t Size() const;
  /// The word's line (code page 1252, as in the dictionary), or a rare
  /// ordinary word's when it has none.
  WordCommonness Find(std::string_view word) const;

private:
  struct Data;
  std::unique_ptr<Data> data_;
};

/// The path of the commonness table of the dictionary at `dictionaryPath`.
std::string CommonnessPath(const std::string& dictionaryPath);

/// The score of an anagram line (words separated by single spaces) for the
/// source text it was made from: higher is better. `table` may be null or not
/// loaded: the line's shape alone counts then.
std::int32_t ScoreLine(std::string_view line, std::string_view sourceText, const CommonnessTable* table);

}  // namespace kl
