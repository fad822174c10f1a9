// A whole search on a fuzzed small dictionary, source text and limits, through
// a sink of our own that cancels after a number of level ends (as a press of
// the cancel button in one of the run's pumps would) and says no at the
// fuzzed result limit. Every anagram must be an anagram of the source letters
// within the limits, and the list must equal the plain reference search's, in
// order, up to the same stop.
//
// Input: six bytes of limits, then the source text (its length in byte 5),
// then the dictionary file's bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cp1252.h"
#include "engine/engine.h"
#include "model.h"
#include "reference/reference.h"

using kl::model::Check;

namespace {

class RecordingSink final : public kl::SearchSink {
public:
  RecordingSink(std::int32_t levelEndBudget, std::int64_t resultLimit)
      : budget_(levelEndBudget), resultLimit_(resultLimit) {}

  bool OnFirstLevelCandidate(std::int64_t resultCount) override {
    FirstLevelCalls.push_back(resultCount);
    return !Stopped;
  }
  bool OnAnagram(std::int64_t resultCount, std::string_view text) override {
    Check(resultCount == static_cast<std::int64_t>(Anagrams.size()) + 1,
          "anagram numbers are not 1, 2, 3 ...");
    Check(!Stopped, "anagram produced after the stop");
    Check(!AtLimit, "anagram produced after the result limit");
    Anagrams.emplace_back(text);
    AtLimit = resultLimit_ > 0 && resultCount >= resultLimit_;
    return !AtLimit;
  }
  bool OnLevelEnd() override {
    if (++LevelEnds >= budget_) Stopped = true;
    return !Stopped;
  }

  std::vector<std::string> Anagrams;
  std::vector<std::int64_t> FirstLevelCalls;
  std::int32_t LevelEnds = 0;
  bool Stopped = false;
  bool AtLimit = false;

private:
  std::int32_t budget_;
  std::int64_t resultLimit_;
};

std::string StripSpaces(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::size_t start = 0;
  for (;;) {
    const auto space = line.find(' ', start);
    words.push_back(line.substr(start, space - start));
    if (space == std::string::npos) break;
    start = space + 1;
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return -1;
  kl::SearchLimits limits;
  const std::int32_t minLength = data[0] % 36 + 1;
  const std::int32_t maxLength = data[1] % 36 + 1;
  limits.MinWordLength = minLength;
  limits.MinWords = data[2] % 36 + 1;
  limits.MaxWords = data[3] % 36 + 1;
  limits.KeepOrderings = (data[4] & 1) != 0;
  const std::int64_t resultLimit = (data[4] >> 1) % 64;  // 0: none
  const std::int32_t levelEndBudget = 1 + (data[4] >> 7) * 40 + (data[5] >> 6) * 20;
  const std::size_t sourceLength = std::min<std::size_t>(data[5] % 64, size - 6);
  const std::string_view source(reinterpret_cast<const char*>(data) + 6, sourceLength);
  std::string_view dictionary(reinterpret_cast<const char*>(data) + 6 + sourceLength,
                              size - 6 - sourceLength);
  if (dictionary.size() > 2048) return -1;  // keeps one run short

  kl::Engine engine;
  engine.LoadDictionaryFromBytes(dictionary);
  const auto words = kl::model::LoadWords(dictionary);
  Check(engine.WordCount() == static_cast<std::int32_t>(words.size()), "WordCount differs from the model");

  const std::string letters = kl::LowerCaseAnsi(StripSpaces(source));
  const std::int32_t candidateCount = engine.SelectCandidates(letters, minLength, maxLength);
  Check(candidateCount == engine.CandidateCount(), "SelectCandidates and CandidateCount disagree");
  const auto candidates = kl::model::SelectCandidates(words, letters, minLength, maxLength);
  Check(candidateCount == static_cast<std::int32_t>(candidates.size()),
        "CandidateCount differs from the model");

  RecordingSink sink(levelEndBudget, resultLimit);
  const std::int64_t resultCount = engine.Search(limits, sink);
  engine.ReleaseRunLists();
  Check(resultCount == static_cast<std::int64_t>(sink.Anagrams.size()),
        "Search result differs from OnAnagram calls");
  // A limit of 0 is none: then any number of anagrams is right.
  if (resultLimit > 0) Check(resultCount <= resultLimit, "more than the run's result limit");
  Check(static_cast<std::int32_t>(sink.FirstLevelCalls.size()) <= candidateCount,
        "more first-level steps than candidates");

  std::string sortedLetters = letters;
  std::sort(sortedLetters.begin(), sortedLetters.end());
  for (const auto& line : sink.Anagrams) {
    const auto parts = SplitWords(line);
    const auto count = static_cast<std::int32_t>(parts.size());
    Check(count >= limits.MinWords && count <= limits.MaxWords, "word count outside the limits");
    std::string all;
    for (const auto& w : parts) {
      const auto length = static_cast<std::int32_t>(w.size());
      Check(length >= minLength && length <= maxLength, "word length outside the limits");
      Check(std::find(words.begin(), words.end(), w) != words.end(), "word not in the dictionary");
      all += w;
    }
    std::sort(all.begin(), all.end());
    Check(all == sortedLetters, "line is not an anagram of the source letters");
  }

  // The list must be the reference search's, to the letter and in order: all
  // of it when both walked to the end, else as far as both got. The engine
  // may pump less often than once per level (it skips levels that cannot give
  // anything), so a stop in a pump can come at another point of the walk than
  // in the reference, which is never cancelled but may run out of its budget.
  RecordingSink plain(std::numeric_limits<std::int32_t>::max(), resultLimit);
  const bool plainComplete = !kl::reference::Search(candidates, letters, limits, plain, 20'000).Exhausted;
  const bool bothComplete = !sink.Stopped && plainComplete;
  if (bothComplete) {
    Check(sink.Anagrams == plain.Anagrams, "anagram list differs from the reference");
    Check(sink.FirstLevelCalls == plain.FirstLevelCalls,
          "first-level progress calls differ from the reference");
  } else {
    const std::size_t common = std::min(sink.Anagrams.size(), plain.Anagrams.size());
    Check(std::equal(sink.Anagrams.begin(), sink.Anagrams.begin() + static_cast<std::ptrdiff_t>(common),
                     plain.Anagrams.begin()),
          "anagram list differs from the reference's beginning");
    if (plainComplete) {
      Check(sink.Anagrams.size() <= plain.Anagrams.size(), "a stopped search gave more than the whole walk");
    }
  }
  return 0;
}
