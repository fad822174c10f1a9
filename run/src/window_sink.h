#pragma once
// The search's view of the window: the count label and the progress bar at
// depth 1, a grid row per anagram, and the event pump at every level's end.
// It decides whether the search goes on: no more at the result limit (0: none)
// or once the output failed, nor after a cancel or a quit (which can come only
// while events are processed, in a pump, or before the search began). Lines
// passed at once become the window's rows at once, with the same answers as
// one at a time.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "run/window_operations.h"

namespace kl {

/// The count label's text, "(37 kpl)".
inline std::string CountText(std::int64_t count) {
  return "(" + std::to_string(count) + " kpl)";
}

/// A count as the window's 32-bit numbers hold it: the nearest.
inline std::int32_t Saturate(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

class WindowSink final : public SearchSink {
public:
  /// `anagramCount` and `resultCount` follow the anagrams passed on;
  /// `toldCount`, when given, the count the search tells at each first word.
  WindowSink(WindowOperations& window, std::int64_t& anagramCount, std::int32_t& resultCount,
             const bool& cancelRequested, std::int32_t resultLimit, std::int64_t* toldCount = nullptr)
      : window_(window),
        anagramCount_(anagramCount),
        resultCount_(resultCount),
        cancelRequested_(cancelRequested),
        resultLimit_(resultLimit),
        toldCount_(toldCount) {}

  bool OnFirstLevelCandidate(std::int64_t resultCount) override;
  bool OnAnagram(std::int64_t resultCount, std::string_view text) override;
  LinesTaken OnAnagrams(std::int64_t firstResult, std::string_view bytes,
                        std::span<const std::uint32_t> ends) override;
  bool OnLevelEnd() override;
  bool TakesText() const override { return window_.ReadsRowTexts(); }
  LineFormat LinesFormat() const override { return window_.RowFormat(); }

private:
  bool GoesOn() { return !window_.IsTerminating() && !cancelRequested_; }

  WindowOperations& window_;
  std::int64_t& anagramCount_;
  std::int32_t& resultCount_;
  const bool& cancelRequested_;
  std::int32_t resultLimit_;
  std::int64_t* toldCount_;
};

}  // namespace kl
