// The candidates of a best-first run by number (see candidate_scores.h).

#include "candidate_scores.h"

namespace kl {

void CandidateScores::Add(std::string_view word, WordScore score) {
  scores_.push_back(score);
  texts_.append(word);
  starts_.push_back(texts_.size());
}

void CandidateScores::SetRowText(const std::vector<std::string>& pinned, bool orderWordSets) {
  prefix_.clear();
  for (const std::string& w : pinned) {
    prefix_ += w;
    prefix_ += ' ';
  }
  orderWordSets_ = orderWordSets;
}

std::string_view CandidateScores::RowText(std::span<const std::int32_t> words, bool ordered) {
  if (ordered && orderWordSets_ && words.size() > 1) {
    // A stable insertion sort by the words' places: a handful of words,
    // mostly in order already.
    order_.assign(words.begin(), words.end());
    for (std::size_t i = 1; i < order_.size(); ++i) {
      for (std::size_t j = i; j > 0 && Of(order_[j]).Place < Of(order_[j - 1]).Place; --j)
        std::swap(order_[j], order_[j - 1]);
    }
    words = order_;
  }
  row_.assign(prefix_);
  for (const std::int32_t w : words) {
    row_.append(Word(w));
    row_ += ' ';
  }
  // The pinned words alone, when they take every letter, end with a space too.
  if (!row_.empty()) row_.pop_back();
  return row_;
}

}  // namespace kl
