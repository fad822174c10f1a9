// A search on several threads whose workers run out of memory goes on on one
// thread from the first word being passed on: the same lines and the same
// announcements as on one thread, whichever allocation of a worker fails.
// The workers' allocations are made to fail by this program's own operator
// new (the run's thread never fails), so this is a program of its own.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "all_words.h"
#include "engine/engine.h"
#include "recording_sink.h"

namespace {

std::atomic<bool> armed{false};
std::atomic<std::int64_t> allowed{0};  // allocations left to the other threads once armed
std::atomic<bool> once{false};         // only the next one fails, not every one from then on
thread_local bool onTestThread = false;

void* Allocate(std::size_t size, std::size_t alignment) {
  if (armed.load(std::memory_order_relaxed) && !onTestThread) {
    const std::int64_t left = allowed.fetch_sub(1, std::memory_order_relaxed);
    if (once ? left == 0 : left <= 0) throw std::bad_alloc();
  }
  if (size == 0) size = 1;
  void* p = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    p = std::malloc(size);
  } else {
    p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  }
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

namespace kl {
namespace {

using test::AllWords;

// After how many of their allocations the workers' next one fails, or
// every one from then on: at once (no worker gets its searcher), amid their
// set-up, amid their first words and lines.
struct Failure {
  std::int64_t after;
  bool once;
};
void PrintTo(const Failure& f, std::ostream* os) {
  *os << (f.once ? "the allocation after " : "every allocation after ") << f.after;
}
class WorkerMemory : public ::testing::TestWithParam<Failure> {};

TEST_P(WorkerMemory, TheSearchGoesOnOnOneThread) {
  onTestThread = true;
  Engine engine;
  engine.LoadDictionaryFromBytes(AllWords("abcde", 3));
  engine.SelectCandidates("aabbccddee", 1, 36);
  for (const std::int32_t maxWords : {4, 6}) {
    SearchLimits limits;
    limits.MinWords = 1;
    limits.MaxWords = maxWords;
    limits.MinWordLength = 1;
    test::RecordingSink one;
    const std::int64_t count = engine.Search(limits, one);
    ASSERT_GT(count, 1000);

    limits.Threads = 4;
    limits.OneThreadMs = 0;
    allowed = GetParam().after;
    once = GetParam().once;
    armed = true;
    test::RecordingSink several;
    const std::int64_t found = engine.Search(limits, several);
    armed = false;
    EXPECT_EQ(found, count) << maxWords << " words";
    EXPECT_EQ(several.lines, one.lines) << maxWords << " words";
    EXPECT_EQ(several.firstLevel, one.firstLevel) << maxWords << " words";
    EXPECT_TRUE(several.numbersInOrder);
  }
}

// A count on several threads whose workers run out of memory: what they
// hand back or leave is counted on this thread, to the same total.
TEST_P(WorkerMemory, TheCountGoesOnOnOneThread) {
  onTestThread = true;
  Engine engine;
  engine.LoadDictionaryFromBytes(AllWords("abcde", 3));
  engine.SelectCandidates("aabbccddee", 1, 36);
  // By the nodes (a word's length limit the candidates do not keep: no count
  // over the parts), four words in every order, five with the pair table.
  for (const std::int32_t maxWords : {4, 5}) {
    SearchLimits limits;
    limits.MinWords = 1;
    limits.MaxWords = maxWords;
    limits.MinWordLength = 2;
    limits.KeepOrderings = maxWords == 4;
    const AnagramTotal one = engine.CountAll(limits);
    ASSERT_GT(one.Count, 1000u);

    limits.Threads = 4;
    limits.OneThreadMs = 0;
    allowed = GetParam().after;
    once = GetParam().once;
    armed = true;
    const AnagramTotal several = engine.CountAll(limits);
    armed = false;
    EXPECT_EQ(several.Count, one.Count) << maxWords << " words";
    EXPECT_FALSE(several.Saturated);
  }
}

INSTANTIATE_TEST_SUITE_P(FailingAfter, WorkerMemory,
                         ::testing::Values(Failure{0, false}, Failure{3, false}, Failure{40, false},
                                           Failure{400, false}, Failure{4000, false}, Failure{0, true},
                                           Failure{40, true}, Failure{400, true}, Failure{1000, true},
                                           Failure{2000, true}, Failure{3000, true}));

}  // namespace
}  // namespace kl
