// The count of all anagrams (see count_all.h).

#include "count_all.h"

#include <limits>

namespace kl {

namespace {

// Counts what the search lists, passing over the rows with an excluded word.
class CountingSink final : public SearchSink {
public:
  CountingSink(const std::unordered_set<std::string_view>& excluded, const std::function<bool()>& goOn)
      : excluded_(excluded), goOn_(goOn) {}

  bool OnFirstLevelCandidate(std::int64_t) override { return going_; }
  bool OnAnagram(std::int64_t, std::string_view text) override {
    if (!excluded_.empty()) {
      std::size_t pos = 0;
      while (pos <= text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) end = text.size();
        if (excluded_.count(text.substr(pos, end - pos)) != 0) return true;
        pos = end + 1;
      }
    }
    if (total_.Count == std::numeric_limits<std::uint64_t>::max()) {
      total_.Saturated = true;
    } else {
      ++total_.Count;
    }
    return true;
  }
  bool OnLevelEnd() override {
    going_ = going_ && goOn_();
    return going_;
  }

  AnagramTotalCount total_;
  bool going_ = true;

private:
  const std::unordered_set<std::string_view>& excluded_;
  const std::function<bool()>& goOn_;
};

}  // namespace

std::optional<AnagramTotalCount> CountAllAnagrams(Engine& engine, const SearchLimits& limits,
                                                  const std::unordered_set<std::string_view>& excluded,
                                                  const std::function<bool()>& goOn) {
  // Without excluded words the engine counts from its memoised nodes without
  // listing; the engine's count cannot leave words out, so with them every
  // anagram is listed and counted, pumping as a run does.
  if (excluded.empty()) {
    const AnagramTotal total = engine.CountAll(limits);
    return AnagramTotalCount{total.Count, total.Saturated};
  }
  CountingSink sink(excluded, goOn);
  engine.Search(limits, sink);
  if (!sink.going_) return std::nullopt;
  return sink.total_;
}

}  // namespace kl
