// The candidates of a best-first run by number (see candidate_scores.h).

#include "candidate_scores.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kl {

void CandidateScores::Add(std::string_view word, WordScore score) {
  const std::uint32_t fit = fits_.Add(score.Fit);
  fitOf_.push_back(fit);
  scores_.push_back(Scored{score.Value, score.Fit.Reach, score.Fit.Alone,
                           static_cast<std::int8_t>(score.Place), score.Fit.Lone, PlainFit(score.Fit), fit});
  // (Room past the last word for a copy of a short word's fixed size.)
  texts_.resize(texts_.size() - std::min(texts_.size(), kShortWord));
  if (score.Name) {
    texts_.append(CapitalisedName(word));
  } else {
    texts_.append(word);
  }
  starts_.push_back(texts_.size());
  texts_.append(kShortWord, '\0');
}

void CandidateScores::SetRowText(const std::vector<std::string>& pinned,
                                 const std::vector<WordScore>& pinnedScores, bool orderWordSets) {
  pinned_.clear();
  for (const WordScore& p : pinnedScores) pinned_.push_back(fits_.Add(p.Fit));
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
    words = ByPlace(words, scratch);
    const std::size_t n = pinned_.size() + words.size();
    if (n <= kMostReorderedWords) {
      // The best order of the words after the pinned ones.
      std::uint32_t fits[kMostReorderedWords];
      std::uint8_t order[kMostReorderedWords];
      std::copy(pinned_.begin(), pinned_.end(), fits);
      for (std::size_t i = 0; i < words.size(); ++i)
        fits[pinned_.size() + i] = fitOf_[static_cast<std::size_t>(words[i])];
      fits_.BestOrder(std::span<const std::uint32_t>(fits, n), pinned_.size(), order);
      std::int32_t placed[kMostReorderedWords];
      bool moved = false;
      for (std::size_t i = pinned_.size(); i < n; ++i) {
        placed[i - pinned_.size()] = words[order[i] - pinned_.size()];
        moved = moved || order[i] != i;
      }
      if (moved) {
        scratch.assign(placed, placed + words.size());
        words = scratch;
      }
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

std::span<const std::int32_t> CandidateScores::ByPlace(std::span<const std::int32_t> words,
                                                       std::vector<std::int32_t>& scratch) const {
  // A stable insertion sort by the words' places: a handful of words,
  // mostly in order already.
  std::size_t i = 1;
  while (i < words.size() && Of(words[i]).Place >= Of(words[i - 1]).Place) ++i;
  if (i >= words.size()) return words;
  scratch.assign(words.begin(), words.end());
  for (; i < scratch.size(); ++i) {
    for (std::size_t j = i; j > 0 && Of(scratch[j]).Place < Of(scratch[j - 1]).Place; --j)
      std::swap(scratch[j], scratch[j - 1]);
  }
  return scratch;
}

std::int32_t CandidateScores::Fit(std::span<const std::int32_t> words,
                                  std::vector<std::uint32_t>& scratch) const {
  const std::size_t n = pinned_.size() + words.size();
  if (pinned_.empty() && n <= kMostReorderedWords) {
    // The usual line: its fits' numbers on the stack.
    std::uint32_t fits[kMostReorderedWords];
    for (std::size_t i = 0; i < n; ++i) fits[i] = fitOf_[static_cast<std::size_t>(words[i])];
    return fits_.LineFit(std::span<const std::uint32_t>(fits, n), 0, orderWordSets_);
  }
  scratch.assign(pinned_.begin(), pinned_.end());
  for (const std::int32_t w : words) scratch.push_back(fitOf_[static_cast<std::size_t>(w)]);
  return fits_.LineFit(scratch, pinned_.size(), orderWordSets_);
}

}  // namespace kl
