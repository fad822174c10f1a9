#pragma once
// The line a walk builds in place, so that a line costs only its last word:
// the words chosen above a depth stay in the buffer, and each level writes
// its word after them. A sink that takes the words' numbers gets the words
// chosen, and no text is built.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/search_sink.h"
#include "word_store.h"

namespace kl::search {

class LineBuilder {
public:
  /// Lines of at most `levels` - 1 words of `candidates`, `sourceLength`
  /// letters in all; as the words' numbers when `asWords`.
  LineBuilder(const WordStore& candidates, std::size_t sourceLength, std::size_t levels, bool asWords)
      : candidates_(candidates), asWords_(asWords) {
    prefixEnds_.assign(levels, 0);
    chosen_.assign(levels, 0);
    // The longest line: every source letter, and a space between words.
    line_.resize(sourceLength * 2 + kShortWord);
  }

  /// Candidate `c` is the word at `depth` of the lines to come.
  void SetPrefix(std::size_t depth, std::int32_t c) {
    chosen_[depth] = c;
    if (!asWords_) prefixEnds_[depth] = Put(depth, c);
  }
  /// Gives `sink` anagram number `result`, the words above `depth` and then
  /// `c`; returns the sink's answer.
  bool Give(SearchSink& sink, std::int64_t result, std::size_t depth, std::int32_t c) {
    if (asWords_) {
      chosen_[depth] = c;
      return sink.OnAnagramWords(result, std::span<const std::int32_t>(chosen_.data() + 1, depth));
    }
    const std::size_t end = Put(depth, c);
    return sink.OnAnagram(result, std::string_view(line_.data(), end));
  }

private:
  static constexpr std::size_t kShortWord = 16;

  std::size_t Put(std::size_t depth, std::int32_t c) {
    std::size_t at = prefixEnds_[depth - 1];
    if (depth > 1) line_[at++] = ' ';
    const std::string_view word = candidates_.At(c);
    // Most words are short: one fixed move, the bytes after the word being
    // written over by the next word or left unused past the line's end.
    static_assert(WordStore::kSlack >= kShortWord);
    if (word.size() <= kShortWord) {
      std::memcpy(line_.data() + at, word.data(), kShortWord);
    } else {
      std::memcpy(line_.data() + at, word.data(), word.size());
    }
    return at + word.size();
  }

  const WordStore& candidates_;
  const bool asWords_;
  std::vector<std::size_t> prefixEnds_;  // per depth: where its word ends in the line
  std::vector<std::int32_t> chosen_;     // per depth: its word
  std::string line_;
};

}  // namespace kl::search
