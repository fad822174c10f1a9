#pragma once
// The run's sink between the search and the window's: it puts the pinned
// words in front of every anagram, counts them, and in the best-first order
// keeps the best rows while the window's sink still shows the first ones as
// found. It decides whether the search goes on as the window's sink does,
// except that in the best-first order the result limit ends only the live
// rows, and the visit bound the search. In the best-first order it takes the
// lines as their words' numbers: a line's score is its words' scores looked
// up by number, and a row is kept as those numbers. When the window reads no
// text (a count) it takes none, and keeps nothing: with no row shown, how
// many there would be is all there is to know.

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "best_rows.h"
#include "candidate_scores.h"
#include "engine/engine.h"

namespace kl {

class WindowOperations;

struct SteeringOptions {
  std::vector<std::string> Pinned;  ///< in front of every row, in this order
  bool Best = false;
  bool LiveRows = true;          ///< Best: the first rows shown as found
  std::int32_t ResultLimit = 0;  ///< 0: none
  std::int64_t VisitBound = 0;   ///< Best: 0 none
};

class SteeringSink final : public SearchSink {
public:
  /// `candidates` and `best` are used only in the best-first order, and
  /// `best` only when the window reads the rows' texts (else null).
  SteeringSink(SearchSink& inner, WindowOperations& window, const SteeringOptions& options,
               const std::vector<WordScore>& pinnedScores, CandidateScores* candidates, BestRows* best);

  bool OnFirstLevelCandidate(std::int64_t resultCount) override;
  bool OnAnagram(std::int64_t resultCount, std::string_view text) override;
  LinesTaken OnAnagrams(std::int64_t firstResult, std::string_view bytes,
                        std::span<const std::uint32_t> ends) override;
  bool OnAnagramWords(std::int64_t resultCount, std::span<const std::int32_t> words) override;
  LinesTaken OnAnagramsWords(std::int64_t firstResult, std::span<const std::int32_t> words,
                             std::span<const std::uint32_t> ends) override;
  bool OnLevelEnd() override;
  bool TakesText() const override { return inner_.TakesText(); }
  bool TakesWords() const override { return options_.Best; }

  /// The anagrams passed on.
  std::int64_t Visited() const { return visited_; }

private:
  /// The best-first order's part of a line: its score, and the row kept if
  /// it is among the best so far; whether the search goes on.
  bool Rank(std::span<const std::int32_t> words);
  bool GoOn();

  SearchSink& inner_;
  WindowOperations& window_;
  const SteeringOptions& options_;
  CandidateScores* candidates_;
  BestRows* best_;
  std::string prefix_;  // the pinned words and a space, or ""
  std::int32_t pinnedWeakest_ = std::numeric_limits<std::int32_t>::max();
  std::int64_t pinnedSum_ = 0;
  std::int64_t pinnedReach_ = 0;
  std::int32_t pinnedAlone_ = 0;
  std::vector<std::uint32_t> fits_;  // a long line's fits' numbers
  std::string line_;
  std::int64_t visited_ = 0;
};

}  // namespace kl
