#pragma once
// The best rows of a best-first run: records of (score, found number, where
// the text is) over one buffer of texts. With a bound N, a count by score of
// every row that entered tells the N-th best score found so far, the
// threshold: a row at or below it can never be among the best N (ties go to
// the rows found first), so it is passed over in one comparison, before its
// text is copied or its words looked up. The rows above it gather up to 2N,
// then the best N are selected (nth_element) and the rest dropped; the texts
// are compacted when dropped ones fill the buffer. Without a bound, every row
// is appended and sorted by a counting sort on the score at the end. Either
// way the rows come out best first, ties in the found order.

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
  bool WouldKeep(std::int32_t score) const { return KeepsAny() || score > threshold_; }
  /// Whether every row is kept (0 capacity or fewer than N rows counted);
  /// else a row enters only with a score above Threshold().
  bool KeepsAny() const { return !full_; }
  std::int32_t Threshold() const { return threshold_; }
  /// Adds the row found as number `found` (numbers rising), dropping the worst
  /// when full; call only when WouldKeep(score). The text is given in parts
  /// joined by single spaces.
  void Add(std::int32_t score, std::int64_t found, const std::string_view* parts, std::size_t count);
  void Add(std::int32_t score, std::int64_t found, std::string_view text) { Add(score, found, &text, 1); }

  /// Puts the rows kept in their final order: best first, ties in the found
  /// order. No Add after it.
  void Finish();
  std::size_t Size() const { return rows_.size(); }
  /// After Finish: the row at `index` of the final order.
  std::string_view Row(std::size_t index) const {
    return std::string_view(texts_).substr(rows_[index].Offset, rows_[index].Length);
  }

private:
  struct Record {
    std::int32_t Score;
    std::uint32_t Length;
    std::int64_t Found;
    std::size_t Offset;
  };
  // a before b in the final order.
  static bool Better(const Record& a, const Record& b) {
    return a.Score != b.Score ? a.Score > b.Score : a.Found < b.Found;
  }
  void Compact();

  std::size_t capacity_;
  void Select();
  std::vector<Record> rows_;  // the best N first once selected, then those above the threshold since
  std::string texts_;
  std::size_t liveBytes_ = 0;
  // The rows added by score, from kLowest up (those above kHighest counted
  // there, lower than they are, and those below kLowest not at all: either way
  // the threshold can only come out lower, letting more rows in).
  static constexpr std::int32_t kLowest = -(1 << 15);
  static constexpr std::int32_t kHighest = (1 << 15) - 1;
  void Count(std::int32_t score);
  std::vector<std::uint32_t> byScore_;
  std::size_t counted_ = 0;  // rows in byScore_
  std::size_t above_ = 0;    // once full: rows in byScore_ above the threshold, fewer than N
  bool full_ = false;        // N rows counted: the threshold holds
  std::int32_t threshold_ = 0;
};

}  // namespace kl
