#pragma once
// The best rows of a best-first run: records of (score, found number, where
// the text is) over one buffer of texts. With a bound N, the rows above the
// threshold gather up to 2N, then the best N are selected (nth_element) and
// the worst of them becomes the threshold: a row is passed over in one
// comparison and a kept one costs a constant step on average; the texts are
// compacted when dropped ones fill the buffer. Without a bound, every row is
// appended and sorted by a counting sort on the score at the end. Either way
// the rows come out best first, ties in the found order.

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
  /// Whether every row is kept (0 capacity or not full); else a row enters
  /// only with a score above Threshold().
  bool KeepsAny() const { return !selected_; }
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
  bool selected_ = false;  // the best N were selected once: the threshold holds
  std::int32_t threshold_ = 0;
};

}  // namespace kl
