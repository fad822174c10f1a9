#pragma once
// The run's sink between the search and the window's: it puts the pinned
// words in front of every anagram, passes over those with an excluded word,
// counts what is left, and in the best-first order keeps the best rows while
// the window's sink still shows the first ones as found. It decides whether
// the search goes on as the window's sink does, except that in the best-first
// order the result limit ends only the live rows, and the visit bound the search.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "best_rows.h"
#include "engine/engine.h"
#include "run/rank.h"

namespace kl {

class WindowOperations;

struct SteeringOptions {
  std::vector<std::string> Pinned;  ///< in front of every row, in this order
  /// Words of the search never to be shown (only those among the candidates matter).
  std::unordered_set<std::string_view> Excluded;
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
               const LineScorer* scorer,
               const std::unordered_map<std::string_view, WordScore>* candidateScores, BestRows* best);

  bool OnFirstLevelCandidate(std::int64_t resultCount) override;
  bool OnAnagram(std::int64_t resultCount, std::string_view text) override;
  bool OnLevelEnd() override;

  /// The anagrams passed on (excluded ones left out).
  std::int64_t Visited() const { return visited_; }

private:
  SearchSink& inner_;
  WindowOperations& window_;
  const SteeringOptions& options_;
  const LineScorer* scorer_;
  const std::unordered_map<std::string_view, WordScore>* candidateScores_;
  BestRows* best_;
  std::string prefix_;  // the pinned words and a space, or ""
  std::vector<WordScore> pinnedScores_;
  std::vector<WordScore> words_;  // the scores of the row at hand
  std::string line_;
  std::int64_t visited_ = 0;
};

}  // namespace kl
