/*
 * One callback is run either at most once per interval or at once, and both ways restart the
 * interval.
 */
#include "main/event_pump.h"

#include <utility>

namespace kl {

EventPump::EventPump(std::function<void()> process, std::chrono::milliseconds interval)
    : process_(std::move(process)), interval_(interval) {}

bool EventPump::Pump() {
  const Clock::time_point now = Clock::now();
  if (pumped_ && now - last_ < interval_) return false;
  pumped_ = true;
  // Stamped before the callback, so the interval counts from its start.
  last_ = now;
  process_();
  return true;
}

void EventPump::PumpNow() {
  pumped_ = true;
  last_ = Clock::now();
  process_();
}

}  // namespace kl
