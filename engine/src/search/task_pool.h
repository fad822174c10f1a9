#pragma once
// Work made of many small tasks, run by the thread that owns it and by any
// thread that comes to help while it lasts: the pair table is made this way,
// so that the workers of a search on several threads, which would wait for
// it, make it with its maker instead. The tasks come in rounds (one Run
// each), each round's tasks independent of one another and taken in any
// order; a helper may come and go at any time, and the owner alone finishes
// every round, so nothing waits for helpers. Each thread working has a lane
// of its own (0 for the owner), for the scratch that its tasks keep.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace kl::search {

class TaskPool {
public:
  /// `task(i, lane)`.
  using Task = std::function<void(std::size_t, std::size_t)>;

  /// A pool of at most `lanes` threads at once (at least one: the owner).
  explicit TaskPool(std::size_t lanes);
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  std::size_t Lanes() const { return lanes_; }
  /// `pause()` on the owner's thread after each task it runs (a window's
  /// events may be processed there).
  void PauseOwner(std::function<void()> pause) { pause_ = std::move(pause); }

  /// Runs task(i, lane) for every i below `tasks`, on this thread (lane 0)
  /// and on the helpers, and returns when all have run. A task's exception
  /// stops the round's other tasks from starting, and is thrown here.
  void Run(std::size_t tasks, const Task& task);
  /// Helps with the rounds until Close, or until `*stop` is set (checked
  /// between tasks). Returns at once when every lane is taken.
  void Help(const std::atomic<bool>* stop = nullptr);
  /// The work is over: the helpers return.
  void Close();

private:
  struct Round {
    Round(std::size_t tasks, const Task& task) : tasks(tasks), task(task) {}
    const std::size_t tasks;
    const Task& task;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;  // (under the pool's mutex)
  };
  // Runs tasks of `round` until none is left to take.
  void Work(Round& round, std::size_t lane);

  const std::size_t lanes_;
  std::function<void()> pause_;
  std::mutex mutex_;
  std::vector<bool> laneTaken_;
  std::condition_variable changed_;
  std::shared_ptr<Round> round_;  // the round being run, if any
  bool closed_ = false;
};

}  // namespace kl::search
