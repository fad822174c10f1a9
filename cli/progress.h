#pragma once
// The tool's sign of life on a long search: when stderr is a terminal, one
// line there, "ensimmäisiä sanoja 12/345, anagrammeja 67890, 3.2 s", redrawn
// a few times a second and erased before anything else is written to the
// terminal and at the end. Into a pipe or a file nothing is drawn.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace kl::cli {

class ProgressLine {
public:
  explicit ProgressLine(bool enabled);

  /// The first-level candidates of the run (the window's progress maximum).
  void SetTotal(std::int32_t total) { total_ = total; }
  /// One more first-level candidate begun.
  void Step() { ++done_; }
  /// Redraws the line when it is due, with `anagrams` found so far. Cheap
  /// when not due: called at every level's end and first-level candidate.
  void Tick(std::int64_t anagrams) {
    if (enabled_ && ++ticks_ >= stride_) Poll(anagrams);
  }
  /// Clears the line (before other output and at the end).
  void Erase();

private:
  // Reads the clock (now and then) and draws the line when it is due.
  void Poll(std::int64_t anagrams);

  using Clock = std::chrono::steady_clock;
  static constexpr auto kInterval = std::chrono::milliseconds(250);

  bool enabled_;
  Clock::time_point start_;
  Clock::time_point next_;
  Clock::time_point lastRead_;
  std::uint32_t ticks_ = 0;
  std::uint32_t stride_ = 1;
  std::int32_t total_ = 0;
  std::int32_t done_ = 0;
  std::size_t shown_ = 0;  // characters of the line on screen
};

}  // namespace kl::cli
