// The bounded keeper of a best-first run's rows (see best_rows.h).

#include "best_rows.h"

#include <algorithm>
#include <limits>

namespace kl {

BestRows::BestRows(std::size_t capacity) : capacity_(capacity) {
  if (capacity_ > 0) rows_.reserve(std::min<std::size_t>(2 * capacity_, std::size_t{1} << 17));
}

void BestRows::Add(std::int32_t score, std::int64_t found, const std::string_view* parts, std::size_t count) {
  const std::size_t offset = texts_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) texts_ += ' ';
    texts_.append(parts[i].data(), parts[i].size());
  }
  const Record record{score, static_cast<std::uint32_t>(texts_.size() - offset), found, offset};
  liveBytes_ += record.Length;
  rows_.push_back(record);
  if (capacity_ > 0) {
    Count(score);
    if (rows_.size() >= 2 * capacity_) Select();
  }
}

void BestRows::Count(std::int32_t score) {
  if (score < kLowest) return;
  const std::int32_t at = std::min(score, kHighest);
  if (byScore_.empty()) byScore_.assign(static_cast<std::size_t>(kHighest - kLowest) + 1, 0);
  ++byScore_[static_cast<std::size_t>(at - kLowest)];
  ++counted_;
  if (!full_) {
    if (counted_ < capacity_) return;
    // The first N: the threshold is the lowest of them.
    threshold_ = kHighest;
    above_ = 0;
    while (above_ + byScore_[static_cast<std::size_t>(threshold_ - kLowest)] < capacity_) {
      above_ += byScore_[static_cast<std::size_t>(threshold_ - kLowest)];
      --threshold_;
    }
    full_ = true;
    return;
  }
  // Kept rows lie above the threshold. While N of them are above it, the
  // N-th best is higher: it moves up, past the rows of each score it leaves.
  if (at <= threshold_) return;
  ++above_;
  while (above_ >= capacity_) {
    ++threshold_;
    above_ -= byScore_[static_cast<std::size_t>(threshold_ - kLowest)];
  }
}

void BestRows::Select() {
  // The best N to the front, by score and then the found order.
  std::nth_element(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(capacity_ - 1), rows_.end(),
                   Better);
  for (auto it = rows_.begin() + static_cast<std::ptrdiff_t>(capacity_); it != rows_.end(); ++it)
    liveBytes_ -= it->Length;
  rows_.resize(capacity_);
  // The texts of dropped rows stay in the buffer until they are most of it.
  if (texts_.size() > 4 * liveBytes_ + (std::size_t{1} << 20)) Compact();
}

void BestRows::Compact() {
  std::string kept;
  kept.reserve(2 * liveBytes_);
  for (Record& r : rows_) {
    const std::size_t offset = kept.size();
    kept.append(texts_, r.Offset, r.Length);
    r.Offset = offset;
  }
  texts_.swap(kept);
}

void BestRows::Finish() {
  if (capacity_ > 0) {
    if (rows_.size() > capacity_) Select();
    std::sort(rows_.begin(), rows_.end(), Better);
    return;
  }
  if (rows_.empty()) return;
  // The rows are in the found order: a stable sort by score alone is the order.
  const auto [low, high] = std::minmax_element(
      rows_.begin(), rows_.end(), [](const Record& a, const Record& b) { return a.Score < b.Score; });
  const std::int64_t range = std::int64_t{high->Score} - low->Score + 1;
  if (range > std::int64_t{1} << 22) {
    std::stable_sort(rows_.begin(), rows_.end(),
                     [](const Record& a, const Record& b) { return a.Score > b.Score; });
    return;
  }
  const std::int32_t top = high->Score;
  std::vector<std::size_t> start(static_cast<std::size_t>(range) + 1, 0);
  for (const Record& r : rows_) ++start[static_cast<std::size_t>(top - r.Score) + 1];
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  std::vector<Record> sorted(rows_.size());
  for (const Record& r : rows_) sorted[start[static_cast<std::size_t>(top - r.Score)]++] = r;
  rows_.swap(sorted);
}

}  // namespace kl
