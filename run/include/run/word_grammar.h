#pragma once
// The grammar table beside a dictionary (`suomi.dic.gram`): each word's
// readings by the Finnish analyser in short (class, case and number, the
// person, tense and mood of a finite verb, infinitive, participle,
// possessive suffix, clitics), for a ranking that looks at how the words of
// a line fit together. Standard C++ only. The format is in
// docs/dictionary.md; the table is read when first asked for, so a run that
// never ranks never reads it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input_file.h"

namespace kl {

/// The largest grammar table read: the whole file is kept in memory (the
/// bundled one is some 36 MB).
inline constexpr std::uint64_t kMostGrammarBytes = std::uint64_t{128} << 20;

enum class GrammarCase : std::uint8_t {
  None,
  Nominative,
  Genitive,
  Partitive,
  Inessive,
  Elative,
  Illative,
  Adessive,
  Ablative,
  Allative,
  Essive,
  Translative,
  Instructive,
  Comitative,
  Abessive,
  Accusative,  ///< the personal pronouns' -t (minut, meidät)
  Adverbial,   ///< the -sti of adjectives (kauniisti)
};

enum class GrammarNumber : std::uint8_t { None, Singular, Plural };

enum class GrammarMood : std::uint8_t { None, Indicative, Conditional, Imperative, Potential };

enum class GrammarTense : std::uint8_t { None, Present, Past };

enum class GrammarParticiple : std::uint8_t {
  None,
  PresentActive,   ///< tuleva
  PresentPassive,  ///< tultava
  PastActive,      ///< tullut
  PastPassive,     ///< tultu
  Agent,           ///< tulema
  Negation,        ///< tulematon
};

enum class GrammarPossessive : std::uint8_t { None, Singular1, Singular2, Plural1, Plural2, Third };

enum class GrammarComparison : std::uint8_t { None, Comparative, Superlative };

/// The clitics of a reading, one bit each.
enum GrammarClitic : std::uint8_t {
  kCliticKin = 1,   ///< -kin
  kCliticKaan = 2,  ///< -kaan, -kään
  kCliticKo = 4,    ///< -ko, -kö
  kCliticHan = 8,   ///< -han, -hän
  kCliticPa = 16,   ///< -pa, -pä
};

/// One reading of a word.
struct GrammarReading {
  /// The word class letter, as in the commonness table (n, a, v, s, p, u, c,
  /// k, r, h, e), or l (abbreviation), i (prefix), x (other).
  char Class = 'x';
  GrammarCase Case = GrammarCase::None;
  GrammarNumber Number = GrammarNumber::None;
  GrammarMood Mood = GrammarMood::None;  ///< finite verbs (and the negation verb)
  GrammarTense Tense = GrammarTense::None;
  std::uint8_t Person = 0;      ///< 1 to 3 for a finite form with a person, else 0
  bool Passive = false;         ///< the passive's finite form (tultiin)
  bool Connegative = false;     ///< serves after the negation verb too (en tule)
  std::uint8_t Infinitive = 0;  ///< 1 to 5 (tulla, tullessa, tulemassa, tuleminen, tulemaisillaan), else 0
  GrammarParticiple Participle = GrammarParticiple::None;
  GrammarPossessive Possessive = GrammarPossessive::None;
  GrammarComparison Comparison = GrammarComparison::None;
  std::uint8_t Clitics = 0;  ///< GrammarClitic bits

  bool operator==(const GrammarReading&) const = default;
};

/// Reads one reading's code ("n.ine.sg.px1s", "v.cnd.prs.2s+ko").
/// Returns false, leaving `out` as it was, for a code it does not know.
bool ParseGrammarReading(std::string_view code, GrammarReading& out);

/// The grammar table of one dictionary. A word without a line has no known
/// readings.
class GrammarTable {
public:
  GrammarTable();
  ~GrammarTable();
  GrammarTable(GrammarTable&&) noexcept;
  GrammarTable& operator=(GrammarTable&&) noexcept;

  /// Reads the table at `path`. Returns false (and holds nothing) when there
  /// is no such file or it cannot be read: a pipe, a device, a folder, a file
  /// larger than kMostGrammarBytes or a read error (each of those also gives
  /// a message to TakeProblems; a missing table is no problem).
  bool Load(const std::string& path);
  /// Names the table at `path` to be read when it is first asked for.
  void LoadLater(const std::string& path);
  /// Reads a table from bytes already in memory (tests).
  void LoadFromBytes(std::string_view bytes);
  /// Lets go of a table read from a file, to be read again when next asked
  /// for (a run that has looked up its words: the memory goes to its rows).
  /// A table from bytes stays.
  void Rest() const;
  void Clear();
  /// The messages (code page 1252) of a table that is there but could not be
  /// read since the last call: the run shows them once and ranks without it.
  std::vector<std::string> TakeProblems() const;
  /// True when a table was read.
  bool Loaded() const;
  /// Number of words with a line.
  std::size_t Size() const;
  /// The readings of `word` (code page 1252, as in the dictionary) that are
  /// understood, in the table's order; empty for a word without a line.
  std::vector<GrammarReading> Find(std::string_view word) const;

private:
  struct Data;
  void Adopt(std::string bytes);
  const Data& Ready() const;
  std::unique_ptr<Data> data_;
  mutable std::vector<std::string> problems_;  // for TakeProblems
};

/// The message for the grammar table at `path` that `file` could not open,
/// or whose reading failed with `readError`.
std::string GrammarProblemMessage(const std::string& path, const InputFile& file, int readError = 0);

/// The path of the grammar table of the dictionary at `dictionaryPath`.
std::string GrammarPath(const std::string& dictionaryPath);

}  // namespace kl
