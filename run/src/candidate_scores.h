#pragma once
// The candidates of one best-first run by their numbers (their places among
// the run's candidates, as the search gives a line's words): each one's score
// and its text, made once when the run starts. The search hands over a line
// as its words' numbers, so that a line's score is a look-up a word in an
// array, with no text read again, and a row kept is its words' numbers until
// it is shown, when its text is made here: the pinned words in front, the
// words after them in their best order when the orderings of the same words
// are dropped (LineFit, from the fixed order by Place). A name of the names
// list is kept capitalised, as best first shows it. The texts are a copy, so that the rows can still be made
// once the engine's lists are released (a run that ran out of memory).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "run/rank.h"

namespace kl {

class CandidateScores {
public:
  /// The candidate numbered as many as were added before it.
  void Add(std::string_view word, WordScore score);
  /// The pinned words and their scores, in front of every row's text;
  /// `orderWordSets`: the words after them put in their best order.
  void SetRowText(const std::vector<std::string>& pinned, const std::vector<WordScore>& pinnedScores,
                  bool orderWordSets);
  /// Makes the table of the pairs' links, once every word was added and the
  /// row text set.
  void Finish() { fits_.Finish(); }
  /// The fit of the row of these words (the pinned ones in front): of the
  /// word set when it is shown in its best order, else as it is; `scratch`
  /// for a long row's fits' numbers.
  std::int32_t Fit(std::span<const std::int32_t> words, std::vector<std::uint32_t>& scratch) const;

  /// What a line's score reads of a word, kept small: a line reads it of
  /// each of its words.
  struct Scored {
    std::int32_t Value = 0;  ///< WordScore::Value
    std::int16_t Reach = 0;  ///< its fit's
    std::int16_t Alone = 0;  ///< its fit's
    std::int8_t Place = 0;   ///< WordScore::Place
    std::int8_t Lone = 0;    ///< its fit's
    bool Plain = false;      ///< its fit neither a coordinator's nor a copula's
    std::uint32_t Fit = 0;   ///< its fit's number
  };
  const Scored& Of(std::int32_t number) const { return scores_[static_cast<std::size_t>(number)]; }
  /// The same for a row of two to four words, none pinned, shown in its best
  /// order, whose words are all Plain (their Scored given): FitTable::LineFit's
  /// usual set, worked out here so that a line's score reads each word once.
  std::int32_t PlainSetFit(const Scored* const* words, std::size_t n) const {
    const std::size_t s = fits_.Size();
    const std::int8_t* const either = fits_.Either();
    int best[kMostReorderedWords] = {};
    for (std::size_t i = 0; i < n; ++i) {
      const std::int8_t* row = either + words[i]->Fit * s;
      for (std::size_t j = i + 1; j < n; ++j) {
        const int value = row[words[j]->Fit];
        best[i] = std::max(best[i], value);
        best[j] = std::max(best[j], value);
      }
    }
    int total = n == 2 && words[0]->Alone > 0 && words[1]->Alone > 0 ? LineScorer::kTwoCommonWords : 0;
    for (std::size_t i = 0; i < n; ++i) total += best[i] > 0 ? best[i] / 2 : words[i]->Lone;
    return total;
  }
  /// Whether PlainSetFit may be asked: the pair table was made and rows are shown in their best order.
  bool PlainSets() const { return orderWordSets_ && pinned_.empty() && fits_.Either() != nullptr; }
  std::string_view Word(std::int32_t number) const {
    const auto i = static_cast<std::size_t>(number);
    return std::string_view(texts_).substr(starts_[i], starts_[i + 1] - starts_[i]);
  }
  /// The text of the row of these words, as the search gave them (`ordered`
  /// false) or as it is shown; valid until the next call.
  std::string_view RowText(std::span<const std::int32_t> words, bool ordered);
  /// The same appended to `out`, `scratch` holding the words put in order
  /// (for several threads at once).
  void AppendRowText(std::span<const std::int32_t> words, bool ordered, std::string& out,
                     std::vector<std::int32_t>& scratch) const;

private:
  /// The words in the fixed order by Place (into `scratch` when they are not in it).
  std::span<const std::int32_t> ByPlace(std::span<const std::int32_t> words,
                                        std::vector<std::int32_t>& scratch) const;

  static constexpr std::size_t kShortWord = 16;
  std::vector<Scored> scores_;
  std::vector<std::uint32_t> fitOf_;  // each candidate's number in fits_
  FitTable fits_;
  std::string texts_;
  std::vector<std::size_t> starts_{0};  // where each word's text begins, and the end
  std::string prefix_;                  // the pinned words, each with a space after it
  std::vector<std::uint32_t> pinned_;   // the pinned words' numbers in fits_
  bool orderWordSets_ = false;
  std::vector<std::int32_t> order_;
  std::string row_;
};

}  // namespace kl
