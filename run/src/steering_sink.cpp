// The run's sink for pinned and excluded words and the best-first order (see
// steering_sink.h).

#include "steering_sink.h"

#include "run/window_operations.h"

namespace kl {

SteeringSink::SteeringSink(SearchSink& inner, WindowOperations& window, const SteeringOptions& options,
                           const LineScorer* scorer,
                           const std::unordered_map<std::string_view, WordScore>* candidateScores,
                           BestRows* best)
    : inner_(inner),
      window_(window),
      options_(options),
      scorer_(scorer),
      candidateScores_(candidateScores),
      best_(best) {
  for (const std::string& w : options_.Pinned) {
    prefix_ += w;
    prefix_ += ' ';
    if (scorer_ != nullptr) pinnedScores_.push_back(scorer_->Word(w));
  }
}

bool SteeringSink::OnFirstLevelCandidate(std::int64_t) {
  return inner_.OnFirstLevelCandidate(visited_);
}

bool SteeringSink::OnLevelEnd() {
  return inner_.OnLevelEnd();
}

bool SteeringSink::OnAnagram(std::int64_t, std::string_view text) {
  if (!options_.Excluded.empty()) {
    std::size_t pos = 0;
    while (pos <= text.size()) {
      std::size_t end = text.find(' ', pos);
      if (end == std::string_view::npos) end = text.size();
      if (options_.Excluded.count(text.substr(pos, end - pos)) != 0) return true;
      pos = end + 1;
    }
  }
  std::string_view row = text;
  if (!prefix_.empty()) {
    line_.assign(prefix_);
    line_.append(text.data(), text.size());
    // The pinned words alone, when they take every letter.
    if (text.empty()) line_.pop_back();
    row = line_;
  }
  ++visited_;
  if (!options_.Best) return inner_.OnAnagram(visited_, row);

  // Best first: the first rows show as found; the limit does not end the search.
  if (options_.LiveRows && (options_.ResultLimit <= 0 || visited_ <= options_.ResultLimit))
    inner_.OnAnagram(visited_, row);

  words_.assign(pinnedScores_.begin(), pinnedScores_.end());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(pos, end - pos);
    const auto it = candidateScores_->find(word);
    words_.push_back(it != candidateScores_->end() ? it->second : scorer_->Word(word));
    pos = end + 1;
  }
  const std::int32_t score = LineScorer::Combine(words_.data(), words_.size());
  if (best_->WouldKeep(score)) {
    if (options_.OrderWordSets) {
      best_->Add(score, visited_, OrderWords(row, *scorer_, options_.Pinned.size()));
    } else {
      best_->Add(score, visited_, row);
    }
  }
  if (options_.VisitBound > 0 && visited_ >= options_.VisitBound) return false;
  return !window_.IsTerminating();
}

}  // namespace kl
