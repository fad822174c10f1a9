/*
 * Finds anagrams depth first by brute force. SelectCandidates narrows the word list to what fits
 * the source and the length range, and Search then tries those words at each level against the
 * letters that the levels above have left. The state of each level sits in vectors indexed by
 * depth, while a single mark vector carries the outcome of the latest letter test to
 * ComputeRestLetters. One stop flag unwinds the whole recursion.
 */
#include "reference/reference.h"

#include <algorithm>
#include <set>

namespace kl::reference {

// Each letter of the word takes the first free equal letter of the pool, so repeated letters need
// as many copies: "anna" against "ana" fails at its second n. The loop runs on after a miss, so
// the marks describe a usable choice only when the result is true.
bool FitsInLetters(std::string_view pool, std::string_view word, std::vector<std::uint8_t>& marks) {
  marks.assign(pool.size(), 0);
  bool result = true;
  for (char letter : word) {
    bool found = false;
    for (std::size_t j = 0; j < pool.size(); ++j) {
      if (pool[j] == letter && !found && marks[j] == 0) {
        marks[j] = 1;
        found = true;
      }
    }
    if (!found) result = false;
  }
  return result;
}

std::vector<Candidate> SelectCandidates(const std::vector<std::string>& words, std::string_view sourceLetters,
                                        std::int32_t minWordLength, std::int32_t maxWordLength) {
  std::vector<Candidate> candidates;
  std::vector<std::uint8_t> marks;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!FitsInLetters(sourceLetters, words[i], marks)) continue;
    const auto length = static_cast<std::int64_t>(words[i].size());
    if (length >= minWordLength && length <= maxWordLength) {
      // The Number is the position in the full word list, so words left out leave gaps.
      candidates.push_back({words[i], static_cast<std::int32_t>(i + 1)});
    }
  }
  return candidates;
}

namespace {

class Run {
public:
  Run(const std::vector<Candidate>& candidates, std::string_view source, const SearchLimits& limits,
      SearchSink& sink, std::int64_t workBudget)
      : candidates_(candidates), limits_(limits), sink_(sink), budget_(workBudget) {
    // Slot 0 stays unused so that the index equals the depth; level 1 starts with the whole
    // source.
    restLetters_.resize(2);
    restLetters_[1] = std::string(source);
    chosenWords_.resize(2);
    chosenNumbers_.resize(2);
  }

  SearchResult Go() {
    SearchLevel(1);
    return {resultCount_, exhausted_};
  }

private:
  void SearchLevel(std::int32_t d) {
    const auto level = static_cast<std::size_t>(d);
    for (const Candidate& node : candidates_) {
      // The sink is asked before the stop flag is read, so after a stop from below it still hears
      // of the next first-level candidate, if there is one. Leaving by a return skips OnLevelEnd,
      // but a stop raised by the last candidate does not.
      if (d == 1 && !sink_.OnFirstLevelCandidate(resultCount_)) stopped_ = true;
      if (stopped_) return;
      if (++work_ > budget_) {
        exhausted_ = stopped_ = true;
        return;
      }
      if (FitsInLetters(restLetters_[level], node.Word, usedMarks_)) {
        // A word that fits and is as long as the pool uses up every letter, so the line is
        // complete.
        if (node.Word.size() == restLetters_[level].size()) {
          Complete(d, node);
        } else {
          // Skips branches too short to reach MinWords, counting the pool before this word is
          // taken out. With MinWords 3 and MinWordLength 4, level 1 needs 2 * 4 = 8 letters: a
          // pool of 7 is skipped, one of 8 goes on.
          const auto needed = (static_cast<std::int64_t>(limits_.MinWords) - d) * limits_.MinWordLength;
          if (static_cast<std::int64_t>(restLetters_[level].size()) < needed) continue;
          chosenWords_[level] = node.Word;
          chosenNumbers_[level] = node.Number;
          if (d >= limits_.MaxWords) continue;
          // Growing comes first because ComputeRestLetters holds references into restLetters_,
          // which a resize would invalidate.
          Grow(level + 1);
          ComputeRestLetters(level + 1);
          SearchLevel(d + 1);
        }
      }
    }
    if (!sink_.OnLevelEnd()) stopped_ = true;
  }

  void Complete(std::int32_t d, const Candidate& node) {
    const auto level = static_cast<std::size_t>(d);
    work_ += d;  // a completed line costs its words
    chosenWords_[level] = node.Word;
    chosenNumbers_[level] = node.Number;
    std::vector<std::int32_t> sorted;
    if (!limits_.KeepOrderings) {
      // Sorting makes the key independent of order: the Numbers 7, 3 and 3, 7 both give {3, 7},
      // and only the first to arrive is reported. A line below MinWords returns before its key is
      // stored.
      sorted.assign(chosenNumbers_.begin() + 1, chosenNumbers_.begin() + d + 1);
      std::sort(sorted.begin(), sorted.end());
      if (shown_.count(sorted) != 0) return;
    }
    if (d < limits_.MinWords) return;
    std::string text;
    for (std::size_t k = 1; k <= level; ++k) {
      if (k > 1) text += ' ';
      text += chosenWords_[k];
    }
    if (!limits_.KeepOrderings) shown_.insert(sorted);
    ++resultCount_;
    if (!sink_.OnAnagram(resultCount_, text)) stopped_ = true;
  }

  void ComputeRestLetters(std::size_t level) {
    std::string& rest = restLetters_[level];
    const std::string& pool = restLetters_[level - 1];
    rest.clear();
    for (std::size_t j = 0; j < pool.size(); ++j) {
      // The marks must still be those of the chosen word against this pool, so no other letter
      // test may come in between. Pool "talo" with marks 1, 0, 0, 1 leaves "al".
      if (usedMarks_[j] == 0) rest += pool[j];
    }
  }

  void Grow(std::size_t level) {
    if (restLetters_.size() <= level) {
      restLetters_.resize(level + 1);
      chosenWords_.resize(level + 1);
      chosenNumbers_.resize(level + 1);
    }
  }

  const std::vector<Candidate>& candidates_;
  const SearchLimits limits_;
  SearchSink& sink_;
  std::int64_t resultCount_ = 0;
  bool stopped_ = false;  // the sink said no, or the budget ran out
  std::int64_t budget_;
  std::int64_t work_ = 0;
  bool exhausted_ = false;
  std::vector<std::uint8_t> usedMarks_;
  std::vector<std::string> restLetters_;
  std::vector<std::string> chosenWords_;
  std::vector<std::int32_t> chosenNumbers_;
  std::set<std::vector<std::int32_t>> shown_;
};

}  // namespace

SearchResult Search(const std::vector<Candidate>& candidates, std::string_view sourceLetters,
                    const SearchLimits& limits, SearchSink& sink, std::int64_t workBudget) {
  Run run(candidates, sourceLetters, limits, sink, workBudget);
  return run.Go();
}

}  // namespace kl::reference
