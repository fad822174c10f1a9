#pragma once
// The ranking of anagram lines: how common each word is (the commonness table
// beside a dictionary, `suomi.dic.freq`), how the words fit together (the
// grammar table, `suomi.dic.gram`), and the score of a whole line, by which
// the best-first order sorts and in whose best order a row is shown.
// Standard C++ only. How the score is made is described at the top of
// rank.cpp (a word's value, a line's score) and word_fit.cpp (the fit of
// the words), and in the help (tulokset.html).

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/input_file.h"
#include "run/word_grammar.h"

namespace kl {

struct FirstPart;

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
  /// The word's line in this table alone (not the second's); false if none.
  bool FindOwn(std::string_view word, WordCommonness& out) const;

  /// Names the grammar table of the same dictionary, read likewise when the
  /// ranking first asks for it (a plain run never does). Held until the next
  /// Load, LoadLater or Clear.
  void GrammarLater(const std::string& path);
  /// Takes a grammar table from bytes already in memory (tests).
  void GrammarFromBytes(std::string_view bytes);
  /// The grammar table named, read now if it was not yet; null when none was
  /// named or it could not be read (lines then rank by commonness alone).
  const GrammarTable* Grammar() const;
  /// GrammarTable::Rest of the grammar table named.
  void RestGrammar() const;

private:
  struct Data;
  /// Reads the table from these `size` bytes, which it keeps.
  void Adopt(std::unique_ptr<char[]> bytes, std::size_t size);
  /// The table, read first if it was named by LoadLater.
  const Data& Ready() const;
  bool Read(const std::string& path);
  std::unique_ptr<Data> data_;
  std::unique_ptr<CommonnessTable> also_;      // AlsoLater's
  std::unique_ptr<GrammarTable> grammar_;      // GrammarLater's
  mutable std::vector<std::string> problems_;  // for TakeProblems
};

/// The message for the commonness table at `path` that `file` could not
/// open, or whose reading failed with `readError`.
std::string CommonnessProblemMessage(const std::string& path, const InputFile& file, int readError = 0);

/// The path of the commonness table of the dictionary at `dictionaryPath`.
std::string CommonnessPath(const std::string& dictionaryPath);

/// What one word can do beside the other words of a line, from its readings
/// in the grammar table (see word_fit.cpp). A case-and-number bit is
/// 1 << (2 × (case − 1) + plural), a person-and-number bit 1 << (2 × (person − 1) + plural).
struct WordFit {
  std::uint32_t Attribute = 0;  ///< the cases and numbers in which it agrees with a noun after it
  std::uint32_t Head = 0;       ///< the cases and numbers in which it is a noun
  std::uint32_t Roles = 0;      ///< what else it can be (kFit... bits in word_fit.h)
  std::uint8_t Subject = 0;     ///< the persons and numbers of which it can be the subject
  std::uint8_t Finite = 0;      ///< the persons and numbers of its finite verb forms
  std::uint8_t Negation = 0;    ///< the same of the negation verb (en, et, ei ...)
  std::int8_t Lone = 0;         ///< what a line of two words or more loses when it joins nothing
  std::int16_t Reach = 0;       ///< the most it can bring to a line of two words or more (a bound)
  std::int16_t Alone = 0;       ///< what it brings as a line's only word

  bool operator==(const WordFit&) const = default;
};

/// What one word brings to a line's score.
struct WordScore {
  std::int32_t Value = 0;  ///< commonness and the word's own marks (see rank.cpp)
  std::int32_t Place = 0;  ///< where the word goes in a line's fixed order: lower first
  WordFit Fit;             ///< all zero without a grammar table
  bool Name = false;       ///< a name from the names list: shown capitalised in best first
};

/// The fit of the words of a line (see line_fit.cpp): with `reorder` that of
/// the word set, whatever its order (each word half its best link with
/// another, in either order); else that of the words in the order given,
/// by the links of neighbours (the first `keep` are the pinned words).
std::int32_t LineFit(std::span<const WordFit* const> words, std::size_t keep, bool reorder);

/// The order in which a word set is shown: the first `keep` stay in front as
/// they are, the others take the order whose neighbours fit best (of the
/// orders that fit as well, the first in the order of permutations from the
/// given one, so a line whose words join nothing keeps its order). `order`
/// gets the index of the word at each place.
void BestOrder(std::span<const WordFit* const> words, std::size_t keep, std::uint8_t* order);

/// Whether a word of this fit is neither a coordinator nor a copula: a word
/// set of such words fits by its pairs alone.
bool PlainFit(const WordFit& fit);

/// The largest number of words (pinned ones included) whose orders BestOrder
/// tries; a longer line keeps its order.
inline constexpr std::size_t kMostReorderedWords = 4;

/// The fits of the distinct words of a run by number, and the link of every
/// pair of them in a table, so that a line's fit looks its links up: LineFit
/// of the fits numbered.
class FitTable {
public:
  /// The number of `fit` (a fit added before keeps its number).
  std::uint32_t Add(const WordFit& fit);
  /// Makes the pair table (none past kMostTabled fits: their links are then worked out).
  void Finish();
  const WordFit& Of(std::uint32_t number) const { return fits_[number]; }
  std::size_t Size() const { return fits_.size(); }
  /// The pair table of links in either order (Size() squared, row by the first word), or null.
  const std::int8_t* Either() const { return either_.empty() ? nullptr : either_.data(); }
  /// LineFit and BestOrder of the fits numbered `words`.
  std::int32_t LineFit(std::span<const std::uint32_t> words, std::size_t keep, bool reorder) const;
  void BestOrder(std::span<const std::uint32_t> words, std::size_t keep, std::uint8_t* order) const;

  static constexpr std::size_t kMostTabled = 2048;

private:
  std::vector<WordFit> fits_;
  std::unordered_multimap<std::uint64_t, std::uint32_t> byKey_;  // a fit's hash: its numbers
  std::vector<std::int8_t> links_;   // fits_.size() squared, row by the first word
  std::vector<std::int8_t> either_;  // the same, the link of the two in either order (the better)
  std::vector<std::uint8_t> plain_;  // by fit: neither a coordinator nor a copula
  std::vector<std::int8_t> lone_;    // by fit: its Lone
};

/// The scoring of the lines of one source text over one commonness table
/// (null or not loaded: the line's shape alone). Cheap to ask once made; the
/// table must outlive it.
class LineScorer {
public:
  /// `table`'s grammar table, when it has one, gives the words' fit.
  LineScorer(std::string_view sourceText, const CommonnessTable* table);
  /// One word (code page 1252, lower case as in the dictionary).
  WordScore Word(std::string_view word) const;
  /// A compound the run made (kahvi + kuppi): its first `firstLength` bytes
  /// are a first part, whose line of the first-parts list is `first` (null:
  /// none), the rest a word of the dictionary. It scores as its last part,
  /// whose commonness counts most and whose fit it has, with its first
  /// part's commonness added at less weight; see rank.cpp.
  WordScore Compound(std::string_view word, std::size_t firstLength, const FirstPart* first) const;
  /// A line of words separated by single spaces (names may be capitalised),
  /// in its best order (`reorder`, the first `keep` words left in front) or as it is.
  std::int32_t Line(std::string_view line, bool reorder = true, std::size_t keep = 0) const;
  /// The score of a line whose words have these scores, in their best order
  /// (`reorder`, the first `keep` left in front) or as they are.
  static std::int32_t Score(const WordScore* words, std::size_t count, std::size_t keep = 0,
                            bool reorder = true);
  /// The commonness part of the score of a line whose words have these scores.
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
  /// A line's score from Combine's and LineFit's.
  static std::int32_t Total(std::int32_t combined, std::int32_t fit) {
    constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min() / 2;
    constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max() / 2;
    const std::int64_t score = std::int64_t{combined} + fit;
    return static_cast<std::int32_t>(score < kLow ? kLow : score > kHigh ? kHigh : score);
  }
  /// What a line of two common words gets (see rank.cpp).
  static constexpr std::int32_t kTwoCommonWords = 20;
  /// The most LineFit can give a line of `count` words whose Reach add up to
  /// `reachSum`, the first (the only one, when count is 1) with `alone` as Alone
  /// (in either way it is taken).
  static std::int64_t FitBound(std::size_t count, std::int64_t reachSum, std::int32_t alone) {
    return count == 1 ? alone : count == 2 ? reachSum + kTwoCommonWords : reachSum;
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
  /// The commonness level of `word`: `own`, or its last part's when it is a
  /// compound of the dictionary's words and that is more.
  int LastPartLevel(std::string_view word, const std::vector<GrammarReading>& readings, int own) const;

  const CommonnessTable* table_;
  const GrammarTable* grammar_;           // null: no fit
  std::vector<std::string> sourceWords_;  // the source's words, lower case
  std::string sourceLetters_;             // the source without its spaces, lower case
};

/// LineScorer(sourceText, table).Line(line, reorder, keep): higher is better.
std::int32_t ScoreLine(std::string_view line, std::string_view sourceText, const CommonnessTable* table,
                       bool reorder = true, std::size_t keep = 0);

/// Puts the words of `line` into the order in which a word set is shown:
/// the best order by LineFit from the fixed order by Place (ties kept as
/// they are), the first `keep` words left in front as they are.
std::string OrderWords(std::string_view line, const LineScorer& scorer, std::size_t keep = 0);

/// The word capitalised as a name (code page 1252): its first letter, and
/// the first after each hyphen (aada-maria: Aada-Maria).
std::string CapitalisedName(std::string_view word);

}  // namespace kl
