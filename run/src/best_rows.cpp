// The keeper of a best-first run's rows (see best_rows.h).

#include "best_rows.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kl {

// Rows gathered to be passed on at once.
class BestRows::Batch {
public:
  explicit Batch(const Rows& rows) : rows_(rows) {
    ends_.reserve(kRows);
    words_.reserve(4 * kRows);
  }
  void Add(std::span<const std::int32_t> row) {
    words_.insert(words_.end(), row.begin(), row.end());
    ends_.push_back(static_cast<std::uint32_t>(words_.size()));
    if (ends_.size() == kRows) Flush();
  }
  void Flush() {
    if (!ends_.empty()) rows_(words_, ends_);
    words_.clear();
    ends_.clear();
  }

private:
  static constexpr std::size_t kRows = 4096;
  const Rows& rows_;
  std::vector<std::int32_t> words_;
  std::vector<std::uint32_t> ends_;
};

// The rows of one score, in the found order, in pieces that grow from a few
// hundred bytes (most scores have few rows) to 64 KiB (no row waits for a
// large copy, and a list wastes at most its last piece's room).
class BestRows::List {
public:
  void Add(std::span<const std::int32_t> words) {
    // At most a header of 1 + 2 × 5 bytes and 5 a number. A piece's first
    // row shares nothing, so that each piece is read on its own.
    if (Room(11 + 5 * words.size())) last_.clear();
    std::size_t shared = 0;
    while (shared < words.size() && shared < last_.size() && words[shared] == last_[shared]) ++shared;
    const std::size_t rest = words.size() - shared;
    std::uint8_t* out = pieces_.back().get() + used_;
    if (shared < 15 && rest < 16) {
      *out++ = static_cast<std::uint8_t>(shared << 4 | rest);
    } else {
      *out++ = 0xFF;
      out = Put(out, shared);
      out = Put(out, rest);
    }
    // Each word as its difference from the word before it in the row (the
    // first one after the shared words: from the row before's word there),
    // small numbers taking a byte: the search varies the words in order.
    for (std::size_t i = shared; i < words.size(); ++i) {
      const std::int64_t base = i == shared ? (shared < last_.size() ? last_[shared] : 0) : words[i - 1];
      out = Put(out, Zigzag(std::int64_t{words[i]} - base));
    }
    used_ = static_cast<std::size_t>(out - pieces_.back().get());
    last_.assign(words.begin(), words.end());
  }

  std::size_t Pieces() const { return pieces_.size(); }
  /// Each row of piece `p` into `batch`, in the order added.
  void ForEachIn(std::size_t p, Batch& batch) const {
    std::vector<std::int32_t> words;
    {
      const std::uint8_t* in = pieces_[p].get();
      const std::uint8_t* const end = in + (p + 1 == pieces_.size() ? used_ : ends_[p]);
      while (in < end) {
        std::size_t shared = *in >> 4;
        std::size_t rest = *in & 15;
        if (*in++ == 0xFF) {
          shared = Get(in);
          rest = Get(in);
        }
        const std::size_t before = words.size();
        words.resize(shared + rest);
        for (std::size_t i = shared; i < words.size(); ++i) {
          const std::int64_t base = i == shared ? (shared < before ? words[shared] : 0) : words[i - 1];
          words[i] = static_cast<std::int32_t>(base + Unzigzag(Get(in)));
        }
        batch.Add(words);
      }
    }
  }

private:
  // A difference either way as a number from 0: 0, -1, 1, -2 ... as 0, 1, 2, 3 ...
  static std::size_t Zigzag(std::int64_t v) {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(v) << 1) ^
                                    static_cast<std::uint64_t>(v >> 63));
  }
  static std::int64_t Unzigzag(std::size_t z) {
    return static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1);
  }
  static std::uint8_t* Put(std::uint8_t* out, std::size_t value) {
    while (value >= 0x80) {
      *out++ = static_cast<std::uint8_t>(value | 0x80);
      value >>= 7;
    }
    *out++ = static_cast<std::uint8_t>(value);
    return out;
  }
  static std::size_t Get(const std::uint8_t*& in) {
    std::size_t value = 0;
    for (int shift = 0;; shift += 7) {
      const std::uint8_t byte = *in++;
      value |= static_cast<std::size_t>(byte & 0x7F) << shift;
      if (byte < 0x80) return value;
    }
  }
  // Whether a new piece was begun.
  bool Room(std::size_t bytes) {
    if (!pieces_.empty() && used_ + bytes <= size_) return false;
    if (!pieces_.empty()) ends_.push_back(used_);
    size_ = std::max(bytes, std::min<std::size_t>(size_ == 0 ? 256 : 2 * size_, std::size_t{1} << 16));
    pieces_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(size_));
    used_ = 0;
    return true;
  }

  std::vector<std::unique_ptr<std::uint8_t[]>> pieces_;
  std::vector<std::size_t> ends_;  // the bytes used of each piece but the last
  std::size_t size_ = 0;           // of the last piece
  std::size_t used_ = 0;           // of the last piece
  std::vector<std::int32_t> last_;
};

BestRows::BestRows(std::size_t capacity) : capacity_(capacity) {
  if (capacity_ > 0) rows_.reserve(std::min<std::size_t>(2 * capacity_, std::size_t{1} << 17));
}

BestRows::~BestRows() = default;

void BestRows::Add(std::int32_t score, std::int64_t found, std::span<const std::int32_t> words) {
  if (capacity_ == 0) {
    ListOf(score).Add(words);
    ++all_;
    return;
  }
  const Record record{score, static_cast<std::uint32_t>(words.size()), found, words_.size()};
  words_.insert(words_.end(), words.begin(), words.end());
  liveWords_ += record.Length;
  rows_.push_back(record);
  Count(score);
  if (rows_.size() >= 2 * capacity_) Select();
}

BestRows::List& BestRows::ListOf(std::int32_t score) {
  const auto make = [this] {
    lists_.push_back(std::make_unique<List>());
    return lists_.size() - 1;
  };
  if (score < kLowest || score > kHighest) {
    const auto [at, added] = listOfRare_.try_emplace(score, 0);
    if (added) at->second = make();
    return *lists_[at->second];
  }
  if (listAt_.empty()) listAt_.assign(static_cast<std::size_t>(kHighest - kLowest) + 1, 0);
  std::int32_t& at = listAt_[static_cast<std::size_t>(score - kLowest)];
  if (at == 0) at = static_cast<std::int32_t>(make()) + 1;
  return *lists_[static_cast<std::size_t>(at - 1)];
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
    liveWords_ -= it->Length;
  rows_.resize(capacity_);
  // The numbers of dropped rows stay in the buffer until they are most of it.
  if (words_.size() > 4 * liveWords_ + (std::size_t{1} << 18)) Compact();
}

void BestRows::Compact() {
  std::vector<std::int32_t> kept;
  kept.reserve(2 * liveWords_);
  for (Record& r : rows_) {
    const std::size_t offset = kept.size();
    kept.insert(kept.end(), words_.begin() + static_cast<std::ptrdiff_t>(r.Offset),
                words_.begin() + static_cast<std::ptrdiff_t>(r.Offset + r.Length));
    r.Offset = offset;
  }
  words_.swap(kept);
}

void BestRows::Finish() {
  if (capacity_ > 0) {
    if (rows_.size() > capacity_) Select();
    std::sort(rows_.begin(), rows_.end(), Better);
    return;
  }
  order_.clear();
  for (std::size_t i = 0; i < listAt_.size(); ++i) {
    if (listAt_[i] != 0)
      order_.emplace_back(static_cast<std::int32_t>(i) + kLowest, static_cast<std::size_t>(listAt_[i] - 1));
  }
  for (const auto& [score, list] : listOfRare_) order_.emplace_back(score, list);
  std::sort(order_.begin(), order_.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  parts_.clear();
  for (const auto& [score, list] : order_) {
    for (std::size_t p = 0; p < lists_[list]->Pieces(); ++p) parts_.emplace_back(list, p);
  }
}

std::size_t BestRows::Parts() const {
  return capacity_ > 0 ? (rows_.size() + kPartRows - 1) / kPartRows : parts_.size();
}

void BestRows::ForEachIn(std::size_t part, const Rows& rows) const {
  Batch batch(rows);
  if (capacity_ > 0) {
    const std::size_t end = std::min(rows_.size(), (part + 1) * kPartRows);
    for (std::size_t i = part * kPartRows; i < end; ++i)
      batch.Add(std::span(words_).subspan(rows_[i].Offset, rows_[i].Length));
  } else {
    lists_[parts_[part].first]->ForEachIn(parts_[part].second, batch);
  }
  batch.Flush();
}

}  // namespace kl
