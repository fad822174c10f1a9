// The candidates of a best-first run by number (see candidate_scores.h).

#include "candidate_scores.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kl {

void CandidateScores::Add(std::string_view word, WordScore score) {
  scores_.push_back(score);
  // (Room past the last word for a copy of a short word's fixed size.)
  texts_.resize(texts_.size() - std::min(texts_.size(), kShortWord));
  texts_.append(word);
  starts_.push_back(texts_.size());
  texts_.append(kShortWord, '\0');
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
  row_.clear();
  AppendRowText(words, ordered, row_, order_);
  return row_;
}

void CandidateScores::AppendRowText(std::span<const std::int32_t> words, bool ordered, std::string& out,
                                    std::vector<std::int32_t>& scratch) const {
  if (ordered && orderWordSets_ && words.size() > 1) {
    // A stable insertion sort by the words' places: a handful of words,
    // mostly in order already.
    std::size_t i = 1;
    while (i < words.size() && Of(words[i]).Place >= Of(words[i - 1]).Place) ++i;
    if (i < words.size()) {
      scratch.assign(words.begin(), words.end());
      for (; i < scratch.size(); ++i) {
        for (std::size_t j = i; j > 0 && Of(scratch[j]).Place < Of(scratch[j - 1]).Place; --j)
          std::swap(scratch[j], scratch[j - 1]);
      }
      words = scratch;
    }
  }
  std::size_t size = prefix_.size();
  for (const std::int32_t w : words)
    size += starts_[static_cast<std::size_t>(w) + 1] - starts_[static_cast<std::size_t>(w)] + 1;
  const std::size_t at = out.size();
  out.resize(at + size + kShortWord);
  char* const begin = out.data() + at;
  char* p = begin;
  std::memcpy(p, prefix_.data(), prefix_.size());
  p += prefix_.size();
  for (const std::int32_t w : words) {
    const std::size_t from = starts_[static_cast<std::size_t>(w)];
    const std::size_t length = starts_[static_cast<std::size_t>(w) + 1] - from;
    // Most words are short: one fixed move, the bytes past the word written
    // over by what follows or cut off below.
    if (length <= kShortWord) {
      std::memcpy(p, texts_.data() + from, kShortWord);
    } else {
      std::memcpy(p, texts_.data() + from, length);
    }
    p += length;
    *p++ = ' ';
  }
  // The pinned words alone, when they take every letter, end with a space too.
  out.resize(at + (p == begin ? 0 : static_cast<std::size_t>(p - begin) - 1));
}

}  // namespace kl
