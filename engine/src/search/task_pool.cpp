/*
 * Spreads numbered tasks over the owner and its helpers by one shared counter per round. Run
 * publishes a round under the mutex, works on it as lane 0 and waits until every index is counted
 * done; Help claims a lane and joins whichever round is published. One condition variable tells of
 * new rounds, finished rounds and closing.
 */
#include "search/task_pool.h"

#include <algorithm>
#include <chrono>

namespace kl::search {

TaskPool::TaskPool(std::size_t lanes) : lanes_(std::max<std::size_t>(lanes, 1)), laneTaken_(lanes_, false) {
  laneTaken_[0] = true;  // (the owner's)
}

void TaskPool::Run(std::size_t tasks, const Task& task) {
  if (tasks == 0) return;
  // Shared, since a late helper may still touch the counters after Run returns; it then draws an
  // index past the end and never reaches the task reference, which may be gone.
  const auto round = std::make_shared<Round>(tasks, task);
  if (lanes_ > 1) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      round_ = round;
    }
    changed_.notify_all();
  }
  Work(*round, 0);
  {
    // Helpers may still be running tasks they took; none can take another.
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return round->done.load(std::memory_order_acquire) == round->tasks; });
    round_.reset();
  }
  if (round->error) std::rethrow_exception(round->error);
}

void TaskPool::Work(Round& round, std::size_t lane) {
  for (;;) {
    // With 3 tasks the draws 0, 1 and 2 run, and a draw of 3 or more means none is left.
    const std::size_t i = round.next.fetch_add(1, std::memory_order_relaxed);
    if (i >= round.tasks) return;
    if (!round.failed.load(std::memory_order_relaxed)) {
      try {
        round.task(i, lane);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!round.error) round.error = std::current_exception();
        round.failed.store(true, std::memory_order_relaxed);
      }
      if (lane == 0 && pause_) pause_();
    }
    // Tasks skipped after a failure count too, or the owner would wait forever.
    if (round.done.fetch_add(1, std::memory_order_acq_rel) + 1 == round.tasks) {
      // (Under the mutex, so that the owner's wait cannot miss it.)
      { const std::lock_guard<std::mutex> lock(mutex_); }
      changed_.notify_all();
      return;
    }
  }
}

void TaskPool::Help(const std::atomic<bool>* stop) {
  const auto stopped = [stop] { return stop != nullptr && stop->load(std::memory_order_relaxed); };
  std::unique_lock<std::mutex> lock(mutex_);
  const auto free = std::find(laneTaken_.begin(), laneTaken_.end(), false);
  if (free == laneTaken_.end()) return;
  *free = true;
  const auto lane = static_cast<std::size_t>(free - laneTaken_.begin());
  for (;;) {
    // A stop is not told through the condition: it is looked at now and then.
    changed_.wait_for(lock, std::chrono::milliseconds(2), [&] {
      return closed_ || stopped() || (round_ && round_->next.load(std::memory_order_relaxed) < round_->tasks);
    });
    if (closed_ || stopped()) break;
    // The copy, made under the mutex, keeps the round alive while unlocked.
    if (const std::shared_ptr<Round> round = round_) {
      lock.unlock();
      Work(*round, lane);
      lock.lock();
    }
  }
  laneTaken_[lane] = false;
}

void TaskPool::Close() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

}  // namespace kl::search
