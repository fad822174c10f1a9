#pragma once
// The store every word list of the engine is kept in: words in one byte
// arena, read like the linked lists the rest of the program knows (words in
// order, the Number of a dictionary word being its position plus one).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace kl {

/// Words in one byte arena, each known by where it begins and its length. The
/// dictionary reader reads its text into the arena and leaves each word where
/// it lies, so the arena may also hold line ends and skipped lines between
/// the words, at most about as much as the words themselves.
class WordStore {
public:
  static constexpr std::size_t kMaxLength = 255;  // lengths are kept in one byte
  /// Bytes after the arena's last word that may be read (never used), so that
  /// short words can be copied in one fixed-size move.
  static constexpr std::size_t kSlack = 64;

  WordStore() = default;
  WordStore(WordStore&& other) noexcept { *this = std::move(other); }
  WordStore& operator=(WordStore&& other) noexcept {
    if (this != &other) {
      bytes_ = std::move(other.bytes_);
      spans_ = std::move(other.spans_);
      words_ = other.words_;
      wordSpans_ = other.wordSpans_;
      size_ = other.size_;
      capacity_ = other.capacity_;
      count_ = other.count_;
      spanCapacity_ = other.spanCapacity_;
      other.Clear();
    }
    return *this;
  }

  void Clear() {
    bytes_.reset();
    spans_.reset();
    words_ = nullptr;
    wordSpans_ = nullptr;
    size_ = capacity_ = count_ = spanCapacity_ = 0;
  }
  std::int32_t Count() const { return static_cast<std::int32_t>(count_); }
  std::string_view At(std::int32_t i) const {
    const std::uint64_t span = wordSpans_[static_cast<std::size_t>(i)];
    return {words_ + (span >> 8), static_cast<std::size_t>(span & 0xFF)};
  }
  /// Copies a word (of at most kMaxLength bytes) to the end of the arena. When
  /// growing fails (std::bad_alloc), the store is as it was.
  void Append(std::string_view word) {
    Make(word.size());
    std::memcpy(bytes_.get() + size_, word.data(), word.size());
    Add(word.size());
  }
  /// Makes room for `bytes` bytes of words and `words` words in all, so that
  /// a store whose size is known roughly in advance seldom has to move.
  void Reserve(std::size_t bytes, std::size_t words) {
    if (bytes + kSlack > capacity_) Grow(bytes);
    if (words > spanCapacity_) GrowSpans(words);
  }

  // For the reader, which reads into room reserved before and writes the
  // spans itself: the arena, the spans, and where both end.
  char* Data() { return bytes_.get(); }
  std::uint64_t* Spans() { return spans_.get(); }
  std::size_t Size() const { return size_; }
  void SetEnd(std::size_t size, std::size_t count) {
    size_ = size;
    count_ = count;
  }

private:
  void Make(std::size_t length) {
    if (size_ + length + kSlack > capacity_) Grow(size_ + length);
    if (count_ == spanCapacity_) GrowSpans(count_ + 1);
  }
  void Add(std::size_t length) {
    spans_[count_++] = (std::uint64_t{size_} << 8) | length;
    size_ += length;
  }
  void Grow(std::size_t bytes) {
    const std::size_t capacity = std::max({bytes + kSlack, capacity_ * 2, std::size_t{1} << 12});
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
    bytes_ = std::move(grown);
    words_ = bytes_.get();
    capacity_ = capacity;
  }
  void GrowSpans(std::size_t words) {
    const std::size_t capacity = std::max({words, spanCapacity_ * 2, std::size_t{1} << 9});
    auto grown = std::make_unique_for_overwrite<std::uint64_t[]>(capacity);
    if (count_ > 0) std::memcpy(grown.get(), spans_.get(), count_ * sizeof(std::uint64_t));
    spans_ = std::move(grown);
    wordSpans_ = spans_.get();
    spanCapacity_ = capacity;
  }

  std::unique_ptr<char[]> bytes_;
  std::unique_ptr<std::uint64_t[]> spans_;  // (begin << 8) | length
  const char* words_ = nullptr;             // bytes_
  const std::uint64_t* wordSpans_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t count_ = 0;
  std::size_t spanCapacity_ = 0;
};

}  // namespace kl
