#pragma once
// A search sink that writes down everything the search tells it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"

namespace kl::test {

class RecordingSink final : public SearchSink {
public:
  /// Stops the search at the `stopAfterLevelEnds`-th level end (0: never).
  explicit RecordingSink(std::int64_t stopAfterLevelEnds = 0) : stopAfter_(stopAfterLevelEnds) {}

  void OnFirstLevelCandidate(std::int32_t resultCount) override { firstLevel.push_back(resultCount); }
  bool ShouldStop() override { return stop; }
  void OnAnagram(std::int32_t resultCount, std::string_view text) override {
    numbersInOrder = numbersInOrder && resultCount == static_cast<std::int32_t>(lines.size()) + 1;
    lines.emplace_back(text);
  }
  void OnLevelEnd() override {
    ++levelEnds;
    if (stopAfter_ > 0 && levelEnds >= stopAfter_) stop = true;
  }

  std::vector<std::string> lines;
  std::vector<std::int32_t> firstLevel;
  std::int64_t levelEnds = 0;
  bool stop = false;
  bool numbersInOrder = true;

private:
  std::int64_t stopAfter_;
};

}  // namespace kl::test
