#pragma once
// A long count asks its caller now and then whether to go on (a window
// processes its events there): about every kPumpInterval, and once it has said no,
// never again. Reading the clock costs more than a step of work, so the
// clock is read only after `every` units of work.

#include <chrono>
#include <cstdint>
#include <functional>

#include "engine/search_sink.h"

namespace kl::search {

class GoOnAsker {
public:
  /// Asks `goOn` (none: never asked) after `every` units of work at the
  /// earliest, and then at most every kPumpInterval.
  GoOnAsker(const std::function<bool()>* goOn, std::uint64_t every) : goOn_(goOn), every_(every) {}

  /// After `work` more units: false once the caller has said no.
  bool GoesOn(std::uint64_t work = 1) {
    if (stopped_) return false;
    if (goOn_ == nullptr) return true;
    since_ += work;
    if (since_ < every_) return true;
    since_ = 0;
    const auto now = std::chrono::steady_clock::now();
    if (asked_ && now - askedAt_ < kPumpInterval) return true;
    asked_ = true;
    askedAt_ = now;
    stopped_ = !(*goOn_)();
    return !stopped_;
  }
  bool Stopped() const { return stopped_; }

private:
  const std::function<bool()>* goOn_;
  std::uint64_t every_;
  std::uint64_t since_ = 0;
  bool asked_ = false;  // (not yet: asked at the first chance)
  std::chrono::steady_clock::time_point askedAt_{};
  bool stopped_ = false;
};

}  // namespace kl::search
