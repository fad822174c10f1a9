#pragma once
// A search sink that writes down everything the search tells it, and says no
// where the window's run would: at a result limit, or from a chosen level end
// on (as a cancel pressed in that pump).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cp1252.h"
#include "engine/engine.h"

namespace kl::test {

class RecordingSink final : public SearchSink {
public:
  /// Stops the search at the `stopAfterLevelEnds`-th level end (0: never) and
  /// at the `resultLimit`-th anagram (0: no limit).
  explicit RecordingSink(std::int64_t stopAfterLevelEnds = 0, std::int64_t resultLimit = 0)
      : stopAfter_(stopAfterLevelEnds), resultLimit_(resultLimit) {}

  bool OnFirstLevelCandidate(std::int64_t resultCount) override {
    firstLevel.push_back(resultCount);
    return !stop;
  }
  bool OnAnagram(std::int64_t resultCount, std::string_view text) override {
    numbersInOrder = numbersInOrder && resultCount == static_cast<std::int64_t>(lines.size()) + 1;
    lines.emplace_back(text);
    return resultLimit_ == 0 || resultCount < resultLimit_;
  }
  bool OnAnagramWords(std::int64_t resultCount, std::span<const std::int32_t> numbers) override {
    words.emplace_back(numbers.begin(), numbers.end());
    return OnAnagram(resultCount, {});
  }
  // Lines written in `format` are read back with the line end and the UTF-8
  // taken off; one that cannot be read back so is recorded as "!" and the text.
  LinesTaken OnAnagrams(std::int64_t firstResult, std::string_view bytes,
                        std::span<const std::uint32_t> ends) override {
    if (format.Plain()) return SearchSink::OnAnagrams(firstResult, bytes, ends);
    std::uint32_t begin = 0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
      std::string_view line = bytes.substr(begin, ends[i] - begin);
      begin = ends[i];
      const bool ended = !format.LineFeed || (!line.empty() && line.back() == '\n');
      if (format.LineFeed && ended) line.remove_suffix(1);
      const Cp1252Conversion text = format.Utf8 ? Utf8ToCp1252(line) : Cp1252Conversion{std::string(line)};
      const bool goOn = ended && text.Ok
                            ? OnAnagram(firstResult + static_cast<std::int64_t>(i), text.Text)
                            : OnAnagram(firstResult + static_cast<std::int64_t>(i), "!" + std::string(line));
      if (!goOn) return {i + 1, false};
    }
    return {ends.size(), true};
  }
  LineFormat LinesFormat() const override { return format; }
  bool OnLevelEnd() override {
    ++levelEnds;
    if (stopAfter_ > 0 && levelEnds >= stopAfter_) stop = true;
    return !stop;
  }
  bool TakesText() const override { return takesText; }
  bool TakesWords() const override { return takesWords; }

  std::vector<std::string> lines;
  std::vector<std::int64_t> firstLevel;
  std::int64_t levelEnds = 0;
  bool stop = false;
  bool numbersInOrder = true;
  bool takesText = true;  // false: a count, whose lines may come without text
  bool takesWords = false;
  LineFormat format;  // of the lines passed at once  // true: the lines come as their words' numbers (in
                      // `words`, the lines empty)
  std::vector<std::vector<std::int32_t>> words;

private:
  std::int64_t stopAfter_;
  std::int64_t resultLimit_;
};

}  // namespace kl::test
