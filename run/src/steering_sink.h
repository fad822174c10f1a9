#pragma once
// The run's sink between the search and the window's: it puts the pinned
// words in front of every anagram, passes over those with an excluded word,
// counts what is left, and in the best-first order keeps the best rows while
// the window's sink still shows the first ones as found. It decides whether
// the search goes on as the window's sink does, except that in the best-first
// order the result limit ends only the live rows, and the visit bound the search.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "best_rows.h"
#include "engine/engine.h"
#include "run/rank.h"

namespace kl {

class WindowOperations;

/// The scores of the run's candidates, found by their text at the cost of a
/// short hash: the best-first order asks for every word of every anagram.
class CandidateScores {
public:
  void Add(std::string_view word, WordScore score);
  /// After the last Add.
  void Seal();
  /// The highest value of a candidate of `length` bytes (of any, past the longest).
  std::int32_t MaxValue(std::size_t length) const {
    return length < maxByLength_.size() ? maxByLength_[length] : maxValue_;
  }
  const WordScore* Find(std::string_view word) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = Hash(word) & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.Word.data() == nullptr) return nullptr;
      if (s.Word == word) return &s.Score;
    }
  }

private:
  struct Slot {
    std::string_view Word;
    WordScore Score;
  };
  static std::size_t Hash(std::string_view w) {
    std::uint64_t h = 1469598103934665603ull;
    for (char c : w) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
  std::vector<Slot> pending_;
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::int32_t maxValue_ = 0;
  std::vector<std::int32_t> maxByLength_;
};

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
               const LineScorer* scorer, const CandidateScores* candidateScores, BestRows* best);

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
  const CandidateScores* candidateScores_;
  BestRows* best_;
  std::string prefix_;               // the pinned words and a space, or ""
  std::vector<WordScore> words_;     // the scores of the row at hand, the pinned words' first
  std::vector<WordScore> order_;     // the same put into the fixed order
  std::string previous_;             // the search's text of the row before
  std::vector<std::size_t> ends_;    // where its words end
  std::vector<std::uint8_t> known_;  // whether the score of each was looked up
  std::size_t searched_ = 0;         // how many words it had
  std::int32_t pinnedWeakest_ = std::numeric_limits<std::int32_t>::max();
  std::int64_t pinnedSum_ = 0;
  std::vector<std::string_view> parts_;  // the words of a row kept
  std::string line_;
  std::int64_t visited_ = 0;
};

}  // namespace kl
