// The pool that the pair table is made on: every task of a round runs once,
// on the owner or on whichever helpers come and go, no two threads at once on
// one lane; a task's failure reaches the owner; helpers leave when the work
// closes, when told to stop, or at once when there is no lane for them.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "search/task_pool.h"

namespace kl::search {
namespace {

TEST(TaskPool, EveryTaskRunsOnceWhileHelpersComeAndGo) {
  constexpr std::size_t kLanes = 4;
  TaskPool pool(kLanes);
  std::atomic<bool> over{false};
  std::vector<std::atomic<bool>> busy(kLanes);
  std::vector<std::thread> helpers;
  // Two stay, and more than the lanes come and go: some find no lane.
  for (int h = 0; h < 6; ++h) {
    helpers.emplace_back([&pool, &over, h] {
      if (h < 2) return pool.Help();
      while (!over.load()) {
        std::atomic<bool> stop{false};
        std::thread stopper([&stop] {
          std::this_thread::sleep_for(std::chrono::milliseconds(3));
          stop.store(true);
        });
        pool.Help(&stop);
        stopper.join();
      }
    });
  }
  for (const std::size_t tasks : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{5000}}) {
    for (int round = 0; round < 20; ++round) {
      std::vector<std::atomic<int>> runs(tasks);
      std::atomic<bool> shared{false};
      pool.Run(tasks, [&](std::size_t i, std::size_t lane) {
        ASSERT_LT(lane, kLanes);
        if (busy[lane].exchange(true)) shared.store(true);
        runs[i].fetch_add(1);
        if (i % 64 == 0) std::this_thread::yield();
        busy[lane].store(false);
      });
      EXPECT_FALSE(shared.load()) << tasks << " tasks: two threads on one lane";
      for (std::size_t i = 0; i < tasks; ++i) ASSERT_EQ(runs[i].load(), 1) << tasks << " tasks, task " << i;
    }
  }
  over.store(true);
  pool.Close();
  for (std::thread& t : helpers) t.join();
}

TEST(TaskPool, ATaskFailureReachesTheOwnerAndTheNextRoundRunsWhole) {
  const auto failingAt10 = [](std::atomic<int>& ran) {
    return [&ran](std::size_t i, std::size_t) {
      if (i == 10) throw std::runtime_error("task");
      ran.fetch_add(1);
    };
  };
  // On the owner alone the tasks run in order: none after the failure.
  TaskPool alone(1);
  std::atomic<int> ran{0};
  EXPECT_THROW(alone.Run(1000, failingAt10(ran)), std::runtime_error);
  EXPECT_EQ(ran.load(), 10);

  TaskPool pool(3);
  std::thread helper([&pool] { pool.Help(); });
  std::atomic<int> helped{0};
  EXPECT_THROW(pool.Run(1000, failingAt10(helped)), std::runtime_error);
  std::atomic<int> again{0};
  pool.Run(1000, [&](std::size_t, std::size_t) { again.fetch_add(1); });
  EXPECT_EQ(again.load(), 1000);
  pool.Close();
  helper.join();
}

TEST(TaskPool, HelpReturnsWithoutALaneAndAfterClose) {
  TaskPool alone(1);
  alone.Help();  // (no lane but the owner's: at once)
  std::size_t sum = 0;
  alone.Run(100, [&](std::size_t i, std::size_t lane) { sum += i + lane; });
  EXPECT_EQ(sum, 4950u);

  TaskPool pool(2);
  pool.Close();
  pool.Help();  // (closed: at once)
}

}  // namespace
}  // namespace kl::search
