// The hand-over of a search on several threads, with workers that write
// faster than the run's thread passes on: every line comes once and in
// order, the bytes held stay near their bound however small it is, and a
// stop ends every worker whatever it waits for; lines only counted come as
// counts, in order, within the same bound.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "search/ordered_chunks.h"

namespace kl::search {
namespace {

struct HandOver {
  const char* name;
  unsigned workers;
  std::int32_t chunks;
  std::size_t budget;
  std::int32_t stopAt;  // the chunk after which the run's thread stops; -1: none
  bool blank;           // lines only counted, as for a sink that takes no text
};

void PrintTo(const HandOver& h, std::ostream* os) {
  *os << h.name;
}

// Most chunks a few lines; every seventh several blocks' worth, the first the
// most of all (it is passed on while the others are written).
std::int32_t LinesOf(std::int32_t chunk) {
  if (chunk == 0) return 60000;
  return chunk % 7 == 3 ? 9000 + chunk * 37 % 4000 : chunk % 5;
}

std::string Line(std::int32_t chunk, std::int32_t i) {
  return std::to_string(chunk) + ':' + std::to_string(i) + ' ';
}

class OrderedChunksTest : public ::testing::TestWithParam<HandOver> {};

TEST_P(OrderedChunksTest, LinesComeInOrderWithinTheBound) {
  const HandOver& h = GetParam();
  OrderedChunks chunks(h.chunks, h.budget);
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < h.workers; ++w) {
    workers.emplace_back([&chunks, &h] {
      ChunkSink sink(chunks, h.blank);
      for (std::int32_t c; (c = chunks.Take()) >= 0;) {
        sink.Begin(c);
        for (std::int32_t i = 0; i < LinesOf(c); ++i)
          if (!sink.OnAnagram(0, Line(c, i))) break;
        sink.End();
      }
    });
  }
  // A block holds a little more than its 64 KB; the head may add one past
  // the bound, and one other may have just been let in below it.
  const std::size_t bound = 2 * h.budget + 2 * ((std::size_t{1} << 16) + 64);
  std::size_t mostHeld = 0;
  std::int32_t blocks = 0;
  std::int32_t c = 0;
  for (; c < h.chunks; ++c) {
    std::int32_t i = 0;
    OrderedChunks::Block block;
    for (bool timedOut = false;;) {
      if (chunks.Next(c, block, timedOut)) {
        if (h.blank) {
          ASSERT_TRUE(block.Bytes().empty() && block.ends.empty()) << "chunk " << c;
          ASSERT_GT(block.blank, 0u) << "chunk " << c;
          i += static_cast<std::int32_t>(block.blank);
        }
        std::uint32_t begin = 0;
        for (const std::uint32_t end : block.ends) {
          ASSERT_EQ(block.Bytes().substr(begin, end - begin), Line(c, i)) << "chunk " << c;
          ++i;
          begin = end;
        }
        mostHeld = std::max(mostHeld, chunks.Held());
        // Slower than the workers: they fill the bound and wait.
        if (++blocks % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      } else if (!timedOut && chunks.Finished(c)) {
        break;
      }
    }
    ASSERT_EQ(i, LinesOf(c)) << "chunk " << c;
    chunks.Passed(c);
    if (c == h.stopAt) break;
  }
  chunks.Stop();
  for (std::thread& t : workers) t.join();  // (a worker left waiting would hang here)
  EXPECT_EQ(chunks.Error(), nullptr);
  EXPECT_EQ(c, h.stopAt >= 0 ? h.stopAt : h.chunks);
  EXPECT_LE(mostHeld, bound);
}

INSTANTIATE_TEST_SUITE_P(
    Budgets, OrderedChunksTest,
    ::testing::Values(HandOver{"LargeBudget", 4, 300, std::size_t{64} << 20, -1, false},
                      HandOver{"FewBlocks", 6, 300, std::size_t{200} << 10, -1, false},
                      HandOver{"OneByte", 3, 120, 1, -1, false},
                      HandOver{"StoppedWhileTheOthersWait", 8, 300, std::size_t{100} << 10, 40, false},
                      HandOver{"BlankLines", 6, 300, std::size_t{40} << 10, -1, true},
                      HandOver{"BlankLinesStopped", 8, 300, std::size_t{20} << 10, 40, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl::search
