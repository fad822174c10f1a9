// The order of the rows shown (see result_order.h).

#include "main/result_order.h"

#include <algorithm>
#include <utility>

#include "main/result_find.h"
#include "main/result_list.h"

namespace kl {

// Holds references, and the tool tip functions set later capture this object, so it must not be
// moved or die while the model may still call them.
ResultOrdering::ResultOrdering(const GenerationRun& run, ResultListModel& model, ResultListView& view,
                               ResultFind& find, std::function<void()> flush, std::function<void()> startRun)
    : run_(run),
      model_(model),
      view_(view),
      find_(find),
      flush_(std::move(flush)),
      startRun_(std::move(startRun)) {}

void ResultOrdering::Choose(ResultOrder order) {
  // A choice made during a run changes nothing here; AfterRun takes the order from the run.
  if (!run_.IsRunning() && run_.ResultCount() > 0 && order != listOrder_) Reorder(order);
}

void ResultOrdering::BeforeRun() {
  model_.SetToolTipText({});
}

void ResultOrdering::AfterRun() {
  listOrder_ = run_.Order();
  // Rows saved from an earlier list must not be restored over this one. Left empty, they make
  // Reorder start a new run for the order found.
  foundRows_.clear();
  if (run_.Order() == ResultOrder::Best && run_.ResultCount() > 0)
    model_.SetToolTipText([this](std::string_view row) { return run_.ScoreText(row); });
}

// Best first by each row's score (ties as they were found), and back to the
// order found as it was.
void ResultOrdering::Reorder(ResultOrder order) {
  const bool filtered = model_.IsFiltered();
  if (filtered) model_.ClearFilter();
  flush_();
  std::vector<std::string> rows;
  if (order == ResultOrder::Best) {
    foundRows_ = model_.Rows();
    std::vector<std::pair<std::int32_t, std::size_t>> ranked;
    ranked.reserve(foundRows_.size());
    // Negated scores sort ascending: scores 5, 9, 5 become -5, -9, -5 and give rows 1, 0, 2.
    for (std::size_t i = 0; i < foundRows_.size(); ++i) ranked.emplace_back(-run_.Score(foundRows_[i]), i);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [score, i] : ranked) rows.push_back(foundRows_[i]);
    model_.SetToolTipText([this](std::string_view row) { return run_.ScoreText(row); });
  } else if (!foundRows_.empty()) {
    rows = std::move(foundRows_);
    // A moved-from vector has no guaranteed content, and emptiness is tested above.
    foundRows_.clear();
    model_.SetToolTipText({});
  } else {
    if (filtered) find_.Refresh();
    startRun_();
    return;
  }
  // The rows are the same ones rearranged, so the row count stays as it is.
  for (std::size_t i = 0; i < rows.size(); ++i) model_.SetCell(static_cast<std::int32_t>(i), rows[i]);
  model_.Flush();
  view_.viewport()->update();
  listOrder_ = order;
  find_.Refresh();
}

}  // namespace kl
