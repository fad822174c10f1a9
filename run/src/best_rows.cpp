// The bounded keeper of a best-first run's rows (see best_rows.h).

#include "best_rows.h"

#include <algorithm>

namespace kl {

BestRows::BestRows(std::size_t capacity) : capacity_(capacity) {
  // The window's 32,766 rows are taken at once: a run that keeps them all
  // then allocates nothing more than their texts.
  if (capacity_ > 0) rows_.reserve(std::min<std::size_t>(capacity_, std::size_t{1} << 16));
}

bool BestRows::WouldKeep(std::int32_t score) const {
  if (capacity_ == 0 || rows_.size() < capacity_) return true;
  // A later row of the same score comes after the kept one: only a better score enters.
  return score > rows_.front().Score;
}

void BestRows::Add(std::int32_t score, std::int64_t found, std::string_view text) {
  if (capacity_ == 0 || rows_.size() < capacity_) {
    rows_.push_back(Row{score, found, std::string(text)});
    if (capacity_ > 0 && rows_.size() == capacity_) {
      std::make_heap(rows_.begin(), rows_.end(), Better);
      heap_ = true;
    }
    return;
  }
  // Replace the worst in its place, its text's buffer reused.
  std::pop_heap(rows_.begin(), rows_.end(), Better);
  Row& last = rows_.back();
  last.Score = score;
  last.Found = found;
  last.Text.assign(text.data(), text.size());
  std::push_heap(rows_.begin(), rows_.end(), Better);
}

std::vector<std::string> BestRows::TakeBestFirst() {
  if (heap_) {
    std::sort_heap(rows_.begin(), rows_.end(), Better);
  } else {
    std::sort(rows_.begin(), rows_.end(), Better);
  }
  std::vector<std::string> texts;
  texts.reserve(rows_.size());
  for (Row& r : rows_) texts.push_back(std::move(r.Text));
  rows_.clear();
  heap_ = false;
  return texts;
}

}  // namespace kl
