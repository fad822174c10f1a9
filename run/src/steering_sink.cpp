// The run's sink for pinned and excluded words and the best-first order (see
// steering_sink.h).

#include "steering_sink.h"

#include "run/window_operations.h"

namespace kl {

void CandidateScores::Add(std::string_view word, WordScore score) {
  pending_.push_back({word, score});
}

void CandidateScores::Seal() {
  std::size_t size = 16;
  while (size < 2 * pending_.size()) size *= 2;
  slots_.assign(size, Slot{});
  mask_ = size - 1;
  for (const Slot& p : pending_) {
    std::size_t i = Hash(p.Word) & mask_;
    while (slots_[i].Word.data() != nullptr && slots_[i].Word != p.Word) i = (i + 1) & mask_;
    slots_[i] = p;
  }
  pending_.clear();
  pending_.shrink_to_fit();
}

SteeringSink::SteeringSink(SearchSink& inner, WindowOperations& window, const SteeringOptions& options,
                           const LineScorer* scorer, const CandidateScores* candidateScores, BestRows* best)
    : inner_(inner),
      window_(window),
      options_(options),
      scorer_(scorer),
      candidateScores_(candidateScores),
      best_(best) {
  for (const std::string& w : options_.Pinned) {
    prefix_ += w;
    prefix_ += ' ';
    if (scorer_ != nullptr) words_.push_back(scorer_->Word(w));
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

  // The search walks a tree: a row mostly begins with the words of the row
  // before it, whose scores are kept; only the words after the first
  // difference are looked up. words_ and parts_ hold the pinned words first.
  const std::size_t pinned = options_.Pinned.size();
  std::size_t same = 0;
  const std::size_t shorter = std::min(text.size(), previous_.size());
  while (same < shorter && text[same] == previous_[same]) ++same;
  std::size_t kept = 0;  // the previous row's words kept, and the position after them
  std::size_t pos = 0;
  while (kept < previousEnds_.size() && previousEnds_[kept] < same) {
    pos = previousEnds_[kept] + 1;
    ++kept;
  }
  words_.resize(pinned + kept);
  previousEnds_.resize(kept);
  while (pos < text.size()) {
    std::size_t end = pos;
    while (end < text.size() && text[end] != ' ') ++end;
    const std::string_view word = text.substr(pos, end - pos);
    const WordScore* known = candidateScores_->Find(word);
    words_.push_back(known != nullptr ? *known : scorer_->Word(word));
    previousEnds_.push_back(end);
    pos = end + 1;
  }
  previous_.assign(text.data(), text.size());
  const std::int32_t score = LineScorer::Combine(words_.data(), words_.size());
  if (best_->WouldKeep(score)) {
    parts_.assign(options_.Pinned.begin(), options_.Pinned.end());
    std::size_t start = 0;
    for (std::size_t end : previousEnds_) {
      parts_.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    if (options_.OrderWordSets) {
      // The words after the pinned ones into their fixed order (a stable
      // insertion sort: a handful of words, mostly in order already).
      // words_ keeps the search's order: it is the next row's start.
      order_.assign(words_.begin(), words_.end());
      for (std::size_t i = pinned + 1; i < parts_.size(); ++i) {
        for (std::size_t j = i; j > pinned && order_[j].Place < order_[j - 1].Place; --j) {
          std::swap(order_[j], order_[j - 1]);
          std::swap(parts_[j], parts_[j - 1]);
        }
      }
    }
    best_->Add(score, visited_, parts_.data(), parts_.size());
  }
  if (options_.VisitBound > 0 && visited_ >= options_.VisitBound) return false;
  return !window_.IsTerminating();
}

}  // namespace kl
