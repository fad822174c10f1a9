#pragma once
// The best rows of a best-first run: a bounded heap of (score, found number,
// text) whose top is the worst row kept, so that a row is kept or passed over
// in one comparison and a kept one costs a logarithmic step; at the end the
// rows come out best first, ties in the found order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kl {

class BestRows {
public:
  /// Keeps at most `capacity` rows; 0 keeps every row.
  explicit BestRows(std::size_t capacity);

  /// True when a row of `score`, found after every row so far, would be kept.
  bool WouldKeep(std::int32_t score) const;
  /// Adds the row found as number `found` (numbers rising), dropping the worst
  /// when full; call only when WouldKeep(score).
  void Add(std::int32_t score, std::int64_t found, std::string_view text);
  std::size_t Size() const { return rows_.size(); }
  /// The rows kept, best first, ties in the found order; the keeper is empty afterwards.
  std::vector<std::string> TakeBestFirst();

private:
  struct Row {
    std::int32_t Score;
    std::int64_t Found;
    std::string Text;
  };
  // a before b in the final order.
  static bool Better(const Row& a, const Row& b) {
    return a.Score != b.Score ? a.Score > b.Score : a.Found < b.Found;
  }
  std::size_t capacity_;
  std::vector<Row> rows_;  // a heap by Better when full: the worst on top
  bool heap_ = false;
};

}  // namespace kl
