// The per-run table of the candidates' scores (see candidate_scores.h).

#include "candidate_scores.h"

#include <algorithm>
#include <limits>

namespace kl {

void CandidateScores::Add(std::string_view word, WordScore score) {
  pending_.emplace_back(word, score);
}

void CandidateScores::Seal() {
  // At most three slots in four taken: a look-up mostly ends at its first slot.
  std::size_t size = 16;
  int bits = 4;
  while (4 * pending_.size() > 3 * size) {
    size *= 2;
    ++bits;
  }
  slots_.assign(size, Slot{});
  mask_ = size - 1;
  shift_ = 64 - bits;
  // The bounds: about a candidate a bucket, a byte each, in at most 8 KiB (a
  // part of the core's nearest cache that the search leaves them); a bucket
  // without one keeps the largest value a word gets.
  int boundBits = 8;
  while (boundBits < 13 && (std::size_t{1} << boundBits) < pending_.size()) ++boundBits;
  constexpr std::int8_t kNone = std::numeric_limits<std::int8_t>::min();
  bounds_.assign(std::size_t{1} << boundBits, kNone);
  boundShift_ = 64 - boundBits;
  rests_.clear();
  for (const auto& entry : pending_) {
    // (Named, not bound: a lambda below uses the word.)
    const auto& word = entry.first;
    const auto& score = entry.second;
    if (word.empty()) continue;
    const WordKey key = WordKey::Of(word.data(), word.size());
    auto i = static_cast<std::size_t>(key.Hash() >> shift_);
    // The same word again takes its earlier slot.
    const auto same = [&](const Slot& s) {
      return s.A == key.A && s.B == key.B && s.Length == key.Length &&
             (word.size() <= 16 || rests_.compare(s.Rest, word.size() - 16, word.substr(16)) == 0);
    };
    while (slots_[i].Length != 0 && !same(slots_[i])) i = (i + 1) & mask_;
    Slot& s = slots_[i];
    if (s.Length == 0 && word.size() > 16) {
      s.Rest = static_cast<std::uint32_t>(rests_.size());
      rests_.append(word.substr(16));
    }
    s.A = key.A;
    s.B = key.B;
    s.Length = key.Length;
    s.Score = score;
    std::int8_t& bound = bounds_[static_cast<std::size_t>(key.Hash() >> boundShift_)];
    bound = std::max(bound, BoundOf(score.Value));
  }
  for (std::int8_t& bound : bounds_) {
    if (bound == kNone) bound = BoundOf(kMaxValue);
  }
  pending_.clear();
  pending_.shrink_to_fit();
}

}  // namespace kl
