#pragma once
// The run's sink between the search and the window's: it puts the pinned
// words in front of every anagram, counts them, and in the best-first order keeps the best rows while
// the window's sink still shows the first ones as found. It decides whether
// the search goes on as the window's sink does, except that in the best-first
// order the result limit ends only the live rows, and the visit bound the search.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "best_rows.h"
#include "candidate_scores.h"
#include "engine/engine.h"
#include "run/rank.h"

namespace kl {

class WindowOperations;

struct SteeringOptions {
  std::vector<std::string> Pinned;  ///< in front of every row, in this order
  bool Best = false;
  bool OrderWordSets = false;    ///< Best with the orderings dropped: each row's words put in the fixed order
  bool LiveRows = true;          ///< Best: the first rows shown as found
  std::int32_t ResultLimit = 0;  ///< 0: none
  std::int64_t VisitBound = 0;   ///< Best: 0 none
};

class SteeringSink final : public SearchSink {
public:
  /// `scorer` and `candidateScores` are used only in the best-first order.
  SteeringSink(SearchSink& inner, WindowOperations& window, const SteeringOptions& options,
               const LineScorer* scorer, const CandidateScores* candidateScores, BestRows* best);

  bool OnFirstLevelCandidate(std::int64_t resultCount) override;
  bool OnAnagram(std::int64_t resultCount, std::string_view text) override;
  bool OnLevelEnd() override;

  /// The anagrams passed on.
  std::int64_t Visited() const { return visited_; }

private:
  /// The best-first order's part of OnAnagram: the row's score, and the row
  /// kept if it is among the best so far.
  bool Rank(std::string_view text);
  /// The word at `index` of the row at hand.
  void Remember(std::size_t index, std::size_t start, const WordKey& key, const char* word) {
    if (index == known_.size()) Grow();
    seenA_[index] = key.A;
    seenB_[index] = key.B;
    seenStart_[index] = static_cast<std::uint32_t>(start);
    seenLength_[index] = key.Length;
    known_[index] = 0;
    atLeast_[index] = candidateScores_->Bound(key);
    if (key.Length > 16) longWords_[index].assign(word + 16, key.Length - 16);
  }
  void Grow();
  /// Whether a row of n words, the weakest and the sum of their values these,
  /// scores no more than the keeper's threshold.
  bool CannotEnter(std::int32_t weakest, std::int64_t sum, std::int64_t n) const;
  WordKey KeyAt(std::size_t index) const { return {seenA_[index], seenB_[index], seenLength_[index]}; }

  SearchSink& inner_;
  WindowOperations& window_;
  const SteeringOptions& options_;
  const LineScorer* scorer_;
  const CandidateScores* candidateScores_;
  BestRows* best_;
  std::string prefix_;            // the pinned words and a space, or ""
  std::vector<WordScore> words_;  // the scores of the row at hand, the pinned words' first
  std::vector<WordScore> order_;  // the same put into the fixed order
  // The words of the row before as the search gave them (the pinned words'
  // scores stay in front of words_), a field an array: each is read back as
  // it was written, never a struct copied through memory in other pieces
  // (which makes a load wait; see candidate_scores.h).
  std::vector<std::uint64_t> seenA_, seenB_;           // their keys
  std::vector<std::uint32_t> seenStart_, seenLength_;  // where they are in the search's line
  std::vector<std::int32_t> atLeast_;                  // its value if known, else the most it can be
  std::vector<std::uint8_t> known_;                    // whether its score in words_ was looked up
  std::vector<std::string> longWords_;                 // a word longer than 16 bytes: its bytes past the 16th
  std::size_t searched_ = 0;                           // how many words it had
  std::int32_t pinnedWeakest_ = std::numeric_limits<std::int32_t>::max();
  std::int64_t pinnedSum_ = 0;
  std::vector<std::string_view> parts_;  // the words of a row kept
  std::string line_;
  std::int64_t visited_ = 0;
};

}  // namespace kl
