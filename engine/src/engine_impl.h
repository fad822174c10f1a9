#pragma once
// The engine's state. The word lists are contiguous stores that read like the
// linked lists the rest of the program knows: words in order, the Number of a
// dictionary word being its position plus one.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"

namespace kl {

/// Words stored back to back in one byte arena.
class WordStore {
public:
  void Clear() {
    bytes_.clear();
    ends_.clear();
    bytes_.shrink_to_fit();
    ends_.shrink_to_fit();
  }
  std::int32_t Count() const { return static_cast<std::int32_t>(ends_.size()); }
  std::string_view At(std::int32_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[static_cast<std::size_t>(i) - 1];
    return std::string_view(bytes_).substr(begin, ends_[static_cast<std::size_t>(i)] - begin);
  }
  void Append(std::string_view word) {
    bytes_.append(word);
    ends_.push_back(bytes_.size());
  }
  // Building in place: bytes are added to the arena, then the word is either
  // closed (kept) or dropped again.
  std::string& Arena() { return bytes_; }
  std::size_t OpenStart() const { return ends_.empty() ? 0 : ends_.back(); }
  void CloseWord() { ends_.push_back(bytes_.size()); }
  void DropOpen() { bytes_.resize(OpenStart()); }
  void Reserve(std::size_t bytes, std::size_t words) {
    bytes_.reserve(bytes);
    ends_.reserve(words);
  }

private:
  std::string bytes_;
  std::vector<std::size_t> ends_;
};

struct Engine::Impl {
  WordStore words;
  WordStore candidates;
  std::vector<std::int32_t> candidateNumbers;
  std::string sourceLetters;
};

/// The search over `candidates`, the words selected from `sourceLetters`.
std::int32_t RunSearch(const WordStore& candidates, std::string_view sourceLetters,
                       const SearchLimits& limits, SearchSink& sink);

}  // namespace kl
