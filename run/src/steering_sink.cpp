// The run's sink for pinned words and the best-first order (see
// steering_sink.h).

#include "steering_sink.h"

#include <algorithm>

#include "run/rank.h"
#include "run/window_operations.h"

namespace kl {

SteeringSink::SteeringSink(SearchSink& inner, WindowOperations& window, const SteeringOptions& options,
                           const std::vector<WordScore>& pinnedScores, CandidateScores* candidates,
                           BestRows* best)
    : inner_(inner), window_(window), options_(options), candidates_(candidates), best_(best) {
  for (const std::string& w : options_.Pinned) {
    prefix_ += w;
    prefix_ += ' ';
  }
  for (const WordScore& w : pinnedScores) {
    pinnedWeakest_ = std::min(pinnedWeakest_, w.Value);
    pinnedSum_ += w.Value;
    pinnedReach_ += w.Fit.Reach;
  }
  if (!pinnedScores.empty()) pinnedAlone_ = pinnedScores.front().Fit.Alone;
}

bool SteeringSink::OnFirstLevelCandidate(std::int64_t) {
  return inner_.OnFirstLevelCandidate(visited_);
}

bool SteeringSink::OnLevelEnd() {
  return inner_.OnLevelEnd();
}

bool SteeringSink::OnAnagram(std::int64_t resultCount, std::string_view text) {
  // In the best-first order a line comes as text only to be counted (the
  // window reads none), or as the pinned words alone (no words of the search).
  if (options_.Best) return OnAnagramWords(resultCount, {});
  std::string_view row = text;
  if (!prefix_.empty()) {
    line_.assign(prefix_);
    line_.append(text.data(), text.size());
    // The pinned words alone, when they take every letter.
    if (text.empty()) line_.pop_back();
    row = line_;
  }
  ++visited_;
  return inner_.OnAnagram(visited_, row);
}

LinesTaken SteeringSink::OnAnagrams(std::int64_t firstResult, std::string_view bytes,
                                    std::span<const std::uint32_t> ends) {
  // Lines of the best-first order without text, none shown: only counted, up to the visit bound.
  if (!options_.Best || options_.LiveRows || best_ != nullptr)
    return SearchSink::OnAnagrams(firstResult, bytes, ends);
  std::size_t lines = ends.size();
  bool atBound = false;
  if (options_.VisitBound > 0 && options_.VisitBound - visited_ <= static_cast<std::int64_t>(lines)) {
    lines = static_cast<std::size_t>(std::max<std::int64_t>(options_.VisitBound - visited_, 1));
    atBound = true;
  }
  visited_ += static_cast<std::int64_t>(lines);
  return {lines, !atBound && !window_.IsTerminating()};
}

bool SteeringSink::OnAnagramWords(std::int64_t, std::span<const std::int32_t> words) {
  ++visited_;
  // The first rows show as found; the limit does not end the search.
  if (options_.LiveRows && (options_.ResultLimit <= 0 || visited_ <= options_.ResultLimit))
    inner_.OnAnagram(visited_, candidates_->RowText(words, false));
  return Rank(words);
}

LinesTaken SteeringSink::OnAnagramsWords(std::int64_t firstResult, std::span<const std::int32_t> words,
                                         std::span<const std::uint32_t> ends) {
  // (As the default does, with the calls made directly: the class is final.)
  std::uint32_t begin = 0;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    const bool goOn =
        OnAnagramWords(firstResult + static_cast<std::int64_t>(i), words.subspan(begin, ends[i] - begin));
    begin = ends[i];
    if (!goOn) return {i + 1, false};
  }
  return {ends.size(), true};
}

bool SteeringSink::GoOn() {
  if (options_.VisitBound > 0 && visited_ >= options_.VisitBound) return false;
  return !window_.IsTerminating();
}

bool SteeringSink::Rank(std::span<const std::int32_t> words) {
  if (best_ == nullptr) return GoOn();
  std::int32_t weakest = pinnedWeakest_;
  std::int64_t sum = pinnedSum_;
  std::int64_t reach = pinnedReach_;
  const CandidateScores::Scored* scored[kMostReorderedWords];
  bool plain = words.size() >= 2 && words.size() <= kMostReorderedWords;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const CandidateScores::Scored& s = candidates_->Of(words[i]);
    weakest = std::min(weakest, s.Value);
    sum += s.Value;
    reach += s.Reach;
    if (i < kMostReorderedWords) scored[i] = &s;
    plain = plain && s.Plain;
  }
  const std::size_t n = options_.Pinned.size() + words.size();
  // Once the keeper is full most rows cannot enter: known from the words'
  // values and the most their fit can give, without the division of the
  // mean or the fit itself.
  if (!best_->KeepsAny()) {
    const std::int32_t alone = n == 1 ? (words.empty() ? pinnedAlone_ : candidates_->Of(words[0]).Alone) : 0;
    const std::int64_t fitBound = LineScorer::FitBound(n, reach, alone);
    if (sum < LineScorer::LeastSumAbove(static_cast<std::int32_t>(best_->Threshold() - fitBound), weakest, n))
      return GoOn();
  }
  const std::int32_t fit = plain && candidates_->PlainSets() ? candidates_->PlainSetFit(scored, words.size())
                                                             : candidates_->Fit(words, fits_);
  const std::int32_t score = LineScorer::Total(LineScorer::Combine(weakest, sum, n), fit);
  if (best_->WouldKeep(score)) best_->Add(score, visited_, words);
  return GoOn();
}

}  // namespace kl
