// The search when memory runs out: a failure to allocate leaves through
// Search as std::bad_alloc with nothing leaked and the engine as usable as
// before (the run catches it at its boundary), and a search whose remembered
// nodes would outgrow the address space degrades to walking without them,
// giving the same lines.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "all_words.h"
#include "engine/engine.h"
#include "recording_sink.h"

#if defined(__unix__)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kl {
namespace {

using test::AllWords;

SearchLimits ManyWords(std::int32_t maxWords) {
  SearchLimits limits;
  limits.MinWords = 1;
  limits.MaxWords = maxWords;
  limits.MinWordLength = 1;
  return limits;
}

// Records like the test sink and fails an allocation at the `failAt`-th
// anagram or, with `atLevelEnd`, level end (which comes also while the search
// makes its nodes: the search must not take it for its own).
class FailingSink final : public SearchSink {
public:
  FailingSink(std::int64_t failAt, bool atLevelEnd) : failAt_(failAt), atLevelEnd_(atLevelEnd) {}
  bool OnFirstLevelCandidate(std::int64_t resultCount) override {
    return inner.OnFirstLevelCandidate(resultCount);
  }
  bool OnAnagram(std::int64_t resultCount, std::string_view text) override {
    if (!atLevelEnd_ && resultCount == failAt_) throw std::bad_alloc();
    return inner.OnAnagram(resultCount, text);
  }
  bool OnLevelEnd() override {
    if (atLevelEnd_ && inner.levelEnds + 1 == failAt_ && !failed_) {
      failed_ = true;  // once: a second failure would hide a first one taken for the search's own
      throw std::bad_alloc();
    }
    return inner.OnLevelEnd();
  }
  test::RecordingSink inner;

private:
  std::int64_t failAt_;
  bool atLevelEnd_;
  bool failed_ = false;
};

TEST(SearchMemory, AFailedAllocationLeavesThroughSearchAndTheEngineStaysUsable) {
  Engine engine;
  engine.LoadDictionaryFromBytes(AllWords("abc", 3));
  // Both walks: with and without the table of pairs.
  for (const bool toista : {false, true}) {
    SearchLimits limits = ManyWords(5);
    limits.KeepOrderings = toista;
    engine.SelectCandidates("aabbcc", 1, 36);
    test::RecordingSink whole;
    const std::int64_t count = engine.Search(limits, whole);
    ASSERT_GT(count, 20);

    ASSERT_GT(whole.levelEnds, 6);

    FailingSink atAnagram(count / 2, false);
    EXPECT_THROW(engine.Search(limits, atAnagram), std::bad_alloc);
    EXPECT_EQ(atAnagram.inner.lines.size(), static_cast<std::size_t>(count / 2 - 1));
    for (const std::int64_t levelEnd : {std::int64_t{1}, std::int64_t{3}, whole.levelEnds / 2}) {
      FailingSink atLevelEnd(levelEnd, true);
      EXPECT_THROW(engine.Search(limits, atLevelEnd), std::bad_alloc) << "level end " << levelEnd;
      EXPECT_EQ(atLevelEnd.inner.levelEnds, levelEnd - 1);
    }

    test::RecordingSink again;
    EXPECT_EQ(engine.Search(limits, again), count);
    EXPECT_EQ(again.lines, whole.lines);
    EXPECT_EQ(again.firstLevel, whole.firstLevel);
  }
}

// On several threads the sink's failure leaves through Search as well, the
// workers stopped and joined first, and the next search gives the same lines.
TEST(SearchMemory, ASinkFailureOnSeveralThreadsLeavesThroughSearch) {
  Engine engine;
  engine.LoadDictionaryFromBytes(AllWords("abc", 3));
  engine.SelectCandidates("aabbcc", 1, 36);
  SearchLimits limits = ManyWords(5);
  limits.Threads = 4;
  limits.OneThreadMs = 0;
  test::RecordingSink whole;
  const std::int64_t count = engine.Search(limits, whole);
  ASSERT_GT(count, 20);
  FailingSink atAnagram(count / 2, false);
  EXPECT_THROW(engine.Search(limits, atAnagram), std::bad_alloc);
  EXPECT_EQ(atAnagram.inner.lines.size(), static_cast<std::size_t>(count / 2 - 1));
  test::RecordingSink again;
  EXPECT_EQ(engine.Search(limits, again), count);
  EXPECT_EQ(again.lines, whole.lines);
  EXPECT_EQ(again.firstLevel, whole.firstLevel);
}

// On several threads the workers share their nodes, and a small search
// memory empties them many times, only while no worker is inside a first
// word: the same lines and announcements as on one thread, for as many
// workers as first words and more, with the threads from the start and
// after a millisecond on one (from a first word on).
TEST(SearchMemory, SharedNodesEmptiedBetweenFirstWordsGiveTheSameLines) {
  Engine engine;
  engine.LoadDictionaryFromBytes(AllWords("abcde", 3));
  engine.SelectCandidates("aabbccddee", 1, 36);
  for (const std::int32_t maxWords : {4, 5}) {
    SearchLimits limits = ManyWords(maxWords);
    engine.SetSearchMemory(Engine::kDefaultSearchMemory);
    test::RecordingSink one;
    const std::int64_t count = engine.Search(limits, one);
    ASSERT_GT(count, 1000);
    for (const std::int32_t threads : {2, 8, 32}) {
      for (const std::size_t memory : {std::size_t{40}, std::size_t{3000}, Engine::kDefaultSearchMemory}) {
        for (const std::int32_t alone : {0, 1}) {
          engine.SetSearchMemory(memory);
          limits.Threads = threads;
          limits.OneThreadMs = alone;
          const std::string what = std::to_string(threads) + " threads, memory " + std::to_string(memory) +
                                   ", alone " + std::to_string(alone);
          test::RecordingSink several;
          EXPECT_EQ(engine.Search(limits, several), count) << what;
          EXPECT_EQ(several.lines, one.lines) << what;
          EXPECT_EQ(several.firstLevel, one.firstLevel) << what;
        }
      }
    }
  }
}

#if defined(__unix__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define KL_NO_ADDRESS_LIMIT 1
#endif
#endif
#else
#define KL_NO_ADDRESS_LIMIT 1
#endif

#if !defined(KL_NO_ADDRESS_LIMIT)
std::size_t AddressSpaceBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// In a child process whose address space ends 64 MB past what it uses: a
// search whose nodes, unbounded by the search memory, would take far more
// gives its first lines all the same.
TEST(SearchMemory, UnderAnAddressSpaceLimitTheSearchWalksWithoutItsNodes) {
  Engine engine;
  engine.LoadDictionaryFromBytes(AllWords("abcdefgh", 3));
  engine.SelectCandidates("aaabbbcccdddeeefffggghhh", 1, 36);
  const SearchLimits limits = ManyWords(24);
  constexpr std::int64_t kLines = 2000;
  // Nothing remembered: the plain walk, which needs no memory to speak of.
  engine.SetSearchMemory(0);
  test::RecordingSink plain(0, kLines);
  ASSERT_EQ(engine.Search(limits, plain), kLines);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const auto limit = static_cast<rlim_t>(AddressSpaceBytes() + (std::size_t{64} << 20));
    const rlimit bound{limit, limit};
    if (setrlimit(RLIMIT_AS, &bound) != 0) _exit(3);
    engine.SetSearchMemory(std::size_t{1} << 30);  // about 16 GB of nodes allowed
    try {
      test::RecordingSink sink(0, kLines);
      engine.Search(limits, sink);
      _exit(sink.lines == plain.lines ? 0 : 1);
    } catch (const std::bad_alloc&) {
      _exit(2);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: other lines, 2: bad_alloc left the search, 3: no limit set";
}
#endif

}  // namespace
}  // namespace kl
