#pragma once
// The window's event processing during a run. The search asks for it at the
// end of every level's walk, which can be millions of times a second; the
// events are processed only when the last processing is at least an interval
// (about 10 ms) ago by the steady clock, which keeps the window live at a cost
// the run does not notice.

#include <chrono>
#include <functional>

namespace kl {

class EventPump final {
public:
  using Clock = std::chrono::steady_clock;

  explicit EventPump(std::function<void()> process,
                     std::chrono::milliseconds interval = std::chrono::milliseconds(10));

  /// Processes the waiting events unless that was done less than the interval
  /// ago; true when it processed them.
  bool Pump();
  /// Processes them now, whenever they were processed last.
  void PumpNow();

private:
  std::function<void()> process_;
  Clock::duration interval_;
  Clock::time_point last_{};
  bool pumped_ = false;
};

}  // namespace kl
