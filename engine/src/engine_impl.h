#pragma once
// The engine's state. The word lists are contiguous stores that read like the
// linked lists the rest of the program knows: words in order, the Number of a
// dictionary word being its position plus one.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"

namespace kl {

/// Words in one byte arena, each known by where it begins and its length. A
/// loaded dictionary keeps the file's own bytes (folded in place) as its arena,
/// so loading copies no word; skipped lines and line ends stay in it unused.
class WordStore {
public:
  static constexpr std::size_t kMaxLength = 255;  // lengths are kept in one byte
  /// Bytes after the arena's last word that may be read (never used), so that
  /// short words can be copied in one fixed-size move.
  static constexpr std::size_t kSlack = 64;

  void Clear() {
    bytes_.reset();
    size_ = 0;
    capacity_ = 0;
    spans_.reset();
    count_ = 0;
    spanCapacity_ = 0;
  }
  std::int32_t Count() const { return static_cast<std::int32_t>(count_); }
  std::string_view At(std::int32_t i) const {
    const std::uint64_t span = spans_[static_cast<std::size_t>(i)];
    return {bytes_.get() + (span >> 8), static_cast<std::size_t>(span & 0xFF)};
  }
  /// Copies a word (of at most kMaxLength bytes) to the end of the arena.
  void Append(std::string_view word) {
    Reserve(size_ + word.size());
    std::memcpy(bytes_.get() + size_, word.data(), word.size());
    AddSpan(size_, word.size());
    size_ += word.size();
  }
  /// Makes room for `bytes` bytes in all (and a little more, for reads that
  /// run past the end), keeping what is there.
  void Reserve(std::size_t bytes) {
    if (bytes + kSlack <= capacity_) return;
    const std::size_t capacity = std::max(bytes + kSlack, capacity_ * 2);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
    bytes_ = std::move(grown);
    capacity_ = capacity;
  }
  char* Data() { return bytes_.get(); }
  std::size_t Size() const { return size_; }
  std::size_t Capacity() const { return capacity_ - kSlack; }
  void SetSize(std::size_t size) { size_ = size; }
  void AddSpan(std::size_t begin, std::size_t length) {
    ReserveWords(count_ + 1);
    spans_[count_++] = (std::uint64_t{begin} << 8) | length;
  }
  void ReserveWords(std::size_t words) {
    if (words <= spanCapacity_) return;
    const std::size_t capacity = std::max(words, spanCapacity_ * 2);
    auto grown = std::make_unique_for_overwrite<std::uint64_t[]>(capacity);
    if (count_ > 0) std::memcpy(grown.get(), spans_.get(), count_ * sizeof(std::uint64_t));
    spans_ = std::move(grown);
    spanCapacity_ = capacity;
  }
  // For the loader's inner loop: it writes spans directly, within capacity.
  std::uint64_t* Spans() { return spans_.get(); }
  void SetCount(std::size_t count) { count_ = count; }
  /// Moves the words to the front of a fresh arena, dropping the bytes between.
  void Compact() {
    WordStore packed;
    std::size_t bytes = 0;
    for (std::int32_t i = 0; i < Count(); ++i) bytes += At(i).size();
    packed.Reserve(bytes);
    packed.ReserveWords(count_);
    for (std::int32_t i = 0; i < Count(); ++i) packed.Append(At(i));
    *this = std::move(packed);
  }

private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::unique_ptr<std::uint64_t[]> spans_;  // (begin << 8) | length
  std::size_t count_ = 0;
  std::size_t spanCapacity_ = 0;
};

struct Engine::Impl {
  WordStore words;
  WordStore candidates;
  std::vector<std::int32_t> candidateNumbers;
  std::string sourceLetters;
  std::size_t searchMemory = Engine::kDefaultSearchMemory;
};

/// The search over `candidates`, the words selected from `sourceLetters`.
std::int64_t RunSearch(const WordStore& candidates, std::string_view sourceLetters,
                       const SearchLimits& limits, SearchSink& sink, std::size_t memoLimit);

}  // namespace kl
