#pragma once
// The best rows of a best-first run, each kept as its score and its words'
// numbers (the text is made only when the row is shown).
//
// With a bound N: records of (score, found number, where the words are) over
// one buffer of numbers. A count by score of every row that entered tells the
// N-th best score found so far, the threshold: a row at or below it can never
// be among the best N (ties go to the rows found first), so it is passed over
// in one comparison, before its words are copied. The rows above it gather up
// to 2N, then the best N are selected (nth_element) and the rest dropped; the
// numbers are compacted when dropped ones fill the buffer.
//
// Without a bound every row is kept, and there may be hundreds of millions:
// a row goes into a list of its score's own, in the found order, so that the
// lists read from the best score down are the final order with no sort and
// no found number. A row there is a few bytes: the words it shares at its
// start with the row before it in its list (mostly the first ones, the
// search varying the first word slowest) as a count, and the others as
// differences, 7 bits a byte: the first from the row before's word in its
// place, each next one from the word before it.
//
// Either way the rows come out best first, ties in the found order.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace kl {

class BestRows {
public:
  /// Keeps at most `capacity` rows; 0 keeps every row.
  explicit BestRows(std::size_t capacity);
  ~BestRows();

  /// True when a row of `score`, found after every row so far, would be kept.
  bool WouldKeep(std::int32_t score) const { return KeepsAny() || score > threshold_; }
  /// Whether every row is kept (0 capacity or fewer than N rows counted);
  /// else a row enters only with a score above Threshold().
  bool KeepsAny() const { return !full_; }
  std::int32_t Threshold() const { return threshold_; }
  /// Adds the row of these words found as number `found` (numbers rising),
  /// dropping the worst when full; call only when WouldKeep(score).
  void Add(std::int32_t score, std::int64_t found, std::span<const std::int32_t> words);

  /// Puts the rows kept in their final order: best first, ties in the found
  /// order. No Add after it.
  void Finish();
  std::size_t Size() const { return capacity_ > 0 ? rows_.size() : all_; }
  /// Rows passed at once: their words one row after another, row i's ending at `ends[i]`.
  using Rows = std::function<void(std::span<const std::int32_t> words, std::span<const std::uint32_t> ends)>;
  /// After Finish: the rows in parts, the final order part after part, each
  /// read on its own (from several threads at once, as the object is not changed).
  std::size_t Parts() const;
  void ForEachIn(std::size_t part, const Rows& rows) const;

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
  void Select();
  void Compact();

  std::size_t capacity_;
  std::vector<Record> rows_;  // the best N first once selected, then those above the threshold since
  std::vector<std::int32_t> words_;
  std::size_t liveWords_ = 0;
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

  // Without a bound: the lists by score.
  class Batch;
  class List;
  List& ListOf(std::int32_t score);
  std::vector<std::int32_t> listAt_;                // by score from kLowest: its list's index + 1, or 0
  std::map<std::int32_t, std::size_t> listOfRare_;  // a score outside kLowest to kHighest: its list's index
  std::vector<std::unique_ptr<List>> lists_;
  std::vector<std::pair<std::int32_t, std::size_t>> order_;  // after Finish: (score, list), best first
  std::vector<std::pair<std::size_t, std::size_t>> parts_;   // after Finish: (list, piece) in the final order
  static constexpr std::size_t kPartRows = 8192;             // with a bound: rows a part
  std::size_t all_ = 0;
};

}  // namespace kl
