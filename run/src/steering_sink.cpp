// The run's sink for pinned words and the best-first order (see
// steering_sink.h).

#include "steering_sink.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "run/window_operations.h"

namespace kl {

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

  return Rank(text);
}

void SteeringSink::Grow() {
  const std::size_t size = 2 * known_.size() + 8;
  seenA_.resize(size);
  seenB_.resize(size);
  seenStart_.resize(size);
  seenLength_.resize(size);
  known_.resize(size);
  atLeast_.resize(size);
  longWords_.resize(size);
  words_.resize(options_.Pinned.size() + size);
}

bool SteeringSink::CannotEnter(std::int32_t weakest, std::int64_t sum, std::int64_t n) const {
  // The score 2 × weakest + ⌊sum / n⌋ − 30 (n − 1) is above the threshold T
  // exactly when sum ≥ n (T − 2 × weakest + 30 (n − 1) + 1): no division.
  return sum < n * (std::int64_t{best_->Threshold()} - 2 * std::int64_t{weakest} + 30 * (n - 1) + 1);
}

bool SteeringSink::Rank(std::string_view text) {
  const auto goOn = [this] {
    if (options_.VisitBound > 0 && visited_ >= options_.VisitBound) return false;
    return !window_.IsTerminating();
  };
  // The search walks a tree: a row mostly begins with the words of the row
  // before it, whose scores are kept; only the words after the first
  // difference are read again. A word is the same when its key read where it
  // stood is the same and a space or the line's end follows it.
  const char* const line = text.data();
  const std::size_t size = text.size();
  const std::size_t pinned = options_.Pinned.size();
  std::size_t count = 0;
  std::size_t pos = 0;
  while (count < searched_) {
    const std::uint32_t length = seenLength_[count];
    const std::size_t end = pos + length;
    if (end > size || (end < size && line[end] != ' ')) break;
    const WordKey key = WordKey::Of(line + pos, length);
    if (key.A != seenA_[count] || key.B != seenB_[count]) break;
    if (length > 16 && std::memcmp(line + pos + 16, longWords_[count].data(), length - 16) != 0) break;
    ++count;
    pos = end + 1;
  }
  // The words after them, mostly one or two that the search has just
  // written: read once as a key, and split where its spaces are.
  if (pos < size && size - pos <= 16) {
    WordKey rest = WordKey::Of(line + pos, size - pos);
    for (int space = rest.FirstSpace(); space >= 0; space = rest.FirstSpace()) {
      const auto length = static_cast<std::size_t>(space);
      Remember(count++, pos, rest.Prefix(length), line + pos);
      rest = rest.After(length + 1);
      pos += length + 1;
    }
    if (rest.Length > 0) Remember(count++, pos, rest, line + pos);
    pos = size;
  }
  // A longer rest, a byte at a time.
  while (pos < size) {
    std::size_t end = pos;
    while (end < size && line[end] != ' ') ++end;
    Remember(count++, pos, WordKey::Of(line + pos, end - pos), line + pos);
    pos = end + 1;
  }
  searched_ = count;
  const std::size_t total = pinned + count;

  // Once the keeper is full, most rows cannot enter even with every word not
  // yet looked up as good as the best candidate of its bucket: they cost no
  // look-up.
  if (!best_->KeepsAny()) {
    std::int32_t weakest = pinnedWeakest_;
    std::int64_t sum = pinnedSum_;
    for (std::size_t i = 0; i < count; ++i) {
      weakest = std::min(weakest, atLeast_[i]);
      sum += atLeast_[i];
    }
    if (CannotEnter(weakest, sum, static_cast<std::int64_t>(total))) return goOn();
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (known_[i] != 0) continue;
    const WordScore* found = candidateScores_->Find(KeyAt(i), line + seenStart_[i]);
    words_[pinned + i] =
        found != nullptr ? *found : scorer_->Word(text.substr(seenStart_[i], seenLength_[i]));
    atLeast_[i] = words_[pinned + i].Value;
    known_[i] = 1;
  }
  const std::int32_t score = LineScorer::Combine(words_.data(), total);
  if (best_->WouldKeep(score)) {
    parts_.assign(options_.Pinned.begin(), options_.Pinned.end());
    for (std::size_t i = 0; i < count; ++i) parts_.push_back(text.substr(seenStart_[i], seenLength_[i]));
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
  return goOn();
}

}  // namespace kl
