// The search's view of the window (see window_sink.h).

#include "window_sink.h"

namespace kl {

bool WindowSink::OnFirstLevelCandidate(std::int64_t resultCount) {
  if (toldCount_) *toldCount_ = resultCount;
  window_.SetCountLabel(CountText(Saturate(resultCount)));
  window_.StepProgress();
  return GoesOn();
}

bool WindowSink::OnAnagram(std::int64_t resultCount, std::string_view text) {
  anagramCount_ = resultCount;
  resultCount_ = Saturate(resultCount);
  window_.SetResultRowCount(resultCount_);
  window_.SetResultCell(resultCount_ - 1, text);
  // A failed write shows as the window terminating.
  return (resultLimit_ <= 0 || resultCount < resultLimit_) && !window_.IsTerminating();
}

LinesTaken WindowSink::OnAnagrams(std::int64_t firstResult, std::string_view bytes,
                                  std::span<const std::uint32_t> ends) {
  // The lines up to the one that reaches the limit, that one included.
  std::size_t lines = ends.size();
  bool atLimit = false;
  if (resultLimit_ > 0 && resultLimit_ - firstResult < static_cast<std::int64_t>(lines)) {
    lines = static_cast<std::size_t>(std::max<std::int64_t>(resultLimit_ - firstResult + 1, 1));
    atLimit = true;
  }
  // (Past the window's last row number, one at a time, as the rows saturate;
  // lines written out as they are go on at once, the rows' numbers saturated.)
  const bool pastLastRow =
      firstResult - 1 + static_cast<std::int64_t>(lines) > std::numeric_limits<std::int32_t>::max();
  if (lines == 0 || (pastLastRow && window_.RowFormat().Plain()))
    return SearchSink::OnAnagrams(firstResult, bytes, ends);
  const std::size_t added = window_.AddResultRows(Saturate(firstResult - 1), bytes, ends.first(lines));
  anagramCount_ = firstResult - 1 + static_cast<std::int64_t>(added);
  resultCount_ = Saturate(anagramCount_);
  return {added, added == lines && !atLimit && !window_.IsTerminating()};
}

bool WindowSink::OnLevelEnd() {
  window_.PumpEvents();
  return GoesOn();
}

}  // namespace kl
