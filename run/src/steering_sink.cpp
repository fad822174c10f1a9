// The run's sink for pinned and excluded words and the best-first order (see
// steering_sink.h).

#include "steering_sink.h"

#include <cstring>
#include <limits>

#include "run/window_operations.h"

namespace kl {

void CandidateScores::Add(std::string_view word, WordScore score) {
  pending_.push_back({word, score});
}

void CandidateScores::Seal() {
  // A word not among the candidates (none is) is scored on its own; the
  // bound then must still hold for it, so the largest value any word can get.
  maxValue_ = 10 * 12;
  maxByLength_.clear();
  for (const Slot& p : pending_) {
    if (p.Word.size() >= maxByLength_.size())
      maxByLength_.resize(p.Word.size() + 1, std::numeric_limits<std::int32_t>::min() / 4);
    maxByLength_[p.Word.size()] = std::max(maxByLength_[p.Word.size()], p.Score.Value);
  }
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
  for (const WordScore& w : words_) {
    pinnedWeakest_ = std::min(pinnedWeakest_, w.Value);
    pinnedSum_ += w.Value;
  }
  words_.resize(options_.Pinned.size());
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
  // difference are read again. words_ holds the pinned words first.
  const std::size_t pinned = options_.Pinned.size();
  std::size_t same = 0;
  const std::size_t shorter = std::min(text.size(), previous_.size());
  while (same + 8 <= shorter) {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::memcpy(&a, text.data() + same, 8);
    std::memcpy(&b, previous_.data() + same, 8);
    if (a != b) break;
    same += 8;
  }
  while (same < shorter && text[same] == previous_[same]) ++same;
  std::size_t count = 0;  // the previous row's words kept, then all of this row's
  std::size_t pos = 0;
  while (count < searched_ && ends_[count] < same) {
    pos = ends_[count] + 1;
    ++count;
  }
  while (pos < text.size()) {
    const void* space = std::memchr(text.data() + pos, ' ', text.size() - pos);
    const std::size_t end = space != nullptr
                                ? static_cast<std::size_t>(static_cast<const char*>(space) - text.data())
                                : text.size();
    if (count == ends_.size()) {
      ends_.resize(2 * count + 8);
      words_.resize(pinned + ends_.size());
      known_.resize(ends_.size());
    }
    ends_[count] = end;
    known_[count] = 0;
    ++count;
    pos = end + 1;
  }
  searched_ = count;
  previous_.resize(text.size());
  if (text.size() > same) std::memcpy(previous_.data() + same, text.data() + same, text.size() - same);

  const auto startOf = [this](std::size_t i) { return i == 0 ? std::size_t{0} : ends_[i - 1] + 1; };
  // Once the keeper is full, most rows cannot enter even with the best word
  // of its length in every place not yet looked up: they cost no look-up.
  std::int32_t weakest = std::numeric_limits<std::int32_t>::max();
  std::int64_t sum = pinnedSum_;
  bool allKnown = true;
  for (std::size_t i = 0; i < count; ++i) {
    std::int32_t v = 0;
    if (known_[i] != 0) {
      v = words_[pinned + i].Value;
    } else {
      v = candidateScores_->MaxValue(ends_[i] - startOf(i));
      allKnown = false;
    }
    weakest = std::min(weakest, v);
    sum += v;
  }
  const std::size_t total = pinned + count;
  // The bound's score 2 × weakest + ⌊sum / n⌋ − 30 (n − 1) is above the
  // threshold T exactly when sum ≥ n (T − 2 × weakest + 30 (n − 1) + 1): no division.
  const auto n = static_cast<std::int64_t>(total);
  if (!allKnown && !best_->KeepsAny() &&
      sum < n * (std::int64_t{best_->Threshold()} - 2 * std::int64_t{std::min(weakest, pinnedWeakest_)} +
                 30 * (n - 1) + 1)) {
    if (options_.VisitBound > 0 && visited_ >= options_.VisitBound) return false;
    return !window_.IsTerminating();
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (known_[i] != 0) continue;
    const std::string_view word = text.substr(startOf(i), ends_[i] - startOf(i));
    const WordScore* found = candidateScores_->Find(word);
    words_[pinned + i] = found != nullptr ? *found : scorer_->Word(word);
    known_[i] = 1;
  }
  const std::int32_t score = LineScorer::Combine(words_.data(), total);
  if (best_->WouldKeep(score)) {
    parts_.assign(options_.Pinned.begin(), options_.Pinned.end());
    for (std::size_t i = 0; i < count; ++i) parts_.push_back(text.substr(startOf(i), ends_[i] - startOf(i)));
    if (options_.OrderWordSets) {
      // The words after the pinned ones into their fixed order (a stable
      // insertion sort: a handful of words, mostly in order already).
      // words_ keeps the search's order: it is the next row's start.
      order_.assign(words_.begin(), words_.begin() + static_cast<std::ptrdiff_t>(total));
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
