// The search's view of the window: lines passed at once (as a search on
// several threads passes them) give the window the very calls, counts and
// answers that the same lines give one at a time, at the result limit, at a
// quit, and past the window's last row number.

#include "window_sink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "headless_window.h"

namespace kl {
namespace {

// Records the row calls, without the rows (a row number near the largest
// would be a grid of two thousand million rows), and quits after a row.
class RowWindow final : public HeadlessWindow {
public:
  explicit RowWindow(std::int64_t quitAfterCells) : quitAfterCells_(quitAfterCells) {}
  void SetResultRowCount(std::int32_t rows) override { calls.push_back("rows " + std::to_string(rows)); }
  void SetResultCell(std::int32_t row, std::string_view text) override {
    calls.push_back(std::to_string(row) + " " + std::string(text));
    ++cells_;
  }
  bool IsTerminating() override { return quitAfterCells_ >= 0 && cells_ >= quitAfterCells_; }

  std::vector<std::string> calls;

private:
  std::int64_t quitAfterCells_;
  std::int64_t cells_ = 0;
};

struct BlockCase {
  const char* name;
  std::int32_t limit;  // 0: none
  std::int64_t first;  // the first line's number
  std::size_t lines;
  std::int64_t quitAfterCells;  // -1: no quit
};
void PrintTo(const BlockCase& c, std::ostream* os) {
  *os << c.name;
}

struct Passed {
  std::vector<std::string> calls;
  std::size_t taken = 0;
  bool goOn = true;
  std::int64_t anagramCount = 0;
  std::int32_t resultCount = 0;
};

class WindowSinkBlocks : public ::testing::TestWithParam<BlockCase> {
protected:
  Passed Pass(bool atOnce) {
    const BlockCase& c = GetParam();
    std::string bytes;
    std::vector<std::uint32_t> ends;
    for (std::size_t i = 0; i < c.lines; ++i) {
      bytes += "line" + std::to_string(i);
      ends.push_back(static_cast<std::uint32_t>(bytes.size()));
    }
    RowWindow window(c.quitAfterCells);
    Passed passed;
    const bool cancel = false;
    WindowSink sink(window, passed.anagramCount, passed.resultCount, cancel, c.limit);
    if (atOnce) {
      const LinesTaken taken = sink.OnAnagrams(c.first, bytes, ends);
      passed.taken = taken.Lines;
      passed.goOn = taken.GoOn;
    } else {
      std::uint32_t begin = 0;
      for (std::size_t i = 0; i < c.lines && passed.goOn; ++i) {
        passed.goOn = sink.OnAnagram(c.first + static_cast<std::int64_t>(i),
                                     std::string_view(bytes).substr(begin, ends[i] - begin));
        begin = ends[i];
        ++passed.taken;
      }
    }
    passed.calls = window.calls;
    return passed;
  }
};

TEST_P(WindowSinkBlocks, GiveWhatTheLinesOneAtATimeGive) {
  const Passed one = Pass(false);
  const Passed block = Pass(true);
  EXPECT_EQ(block.calls, one.calls);
  EXPECT_EQ(block.taken, one.taken);
  EXPECT_EQ(block.goOn, one.goOn);
  EXPECT_EQ(block.anagramCount, one.anagramCount);
  EXPECT_EQ(block.resultCount, one.resultCount);
}

constexpr std::int64_t kLastRow = std::numeric_limits<std::int32_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowSinkBlocks,
    ::testing::Values(BlockCase{"NoLimit", 0, 1, 10, -1}, BlockCase{"NoLines", 5, 3, 0, -1},
                      BlockCase{"LimitWithin", 5, 1, 10, -1}, BlockCase{"LimitAtTheLastLine", 10, 1, 10, -1},
                      BlockCase{"LimitJustPast", 11, 1, 10, -1},
                      BlockCase{"LimitInALaterBlock", 40, 21, 10, -1}, BlockCase{"QuitWithin", 0, 1, 10, 4},
                      BlockCase{"QuitAtTheLastLine", 0, 1, 10, 10},
                      BlockCase{"QuitBeforeTheLimit", 7, 1, 10, 3},
                      BlockCase{"LimitBeforeTheQuit", 3, 1, 10, 7},
                      BlockCase{"UpToTheLastRowNumber", 0, kLastRow - 9, 10, -1},
                      BlockCase{"PastTheLastRowNumber", 0, kLastRow - 2, 6, -1},
                      BlockCase{"FarPastTheLastRowNumber", 0, kLastRow + 100, 4, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// A window that prints its rows as they come (as the tool does) takes the
// lines passed at once as they are written, up to the limit, also past the
// last row number (the rows' numbers saturated), never one at a time.
class PrintingWindow final : public HeadlessWindow {
public:
  LineFormat RowFormat() const override { return kUtf8Lines; }
  std::size_t AddResultRows(std::int32_t firstRow, std::string_view bytes,
                            std::span<const std::uint32_t> ends) override {
    firstRows.push_back(firstRow);
    printed += bytes.substr(0, ends.empty() ? 0 : ends.back());
    return ends.size();
  }
  void SetResultCell(std::int32_t, std::string_view text) override { printed += "cell " + std::string(text); }

  std::vector<std::int32_t> firstRows;
  std::string printed;
};

class WindowSinkPrinted : public ::testing::TestWithParam<BlockCase> {};

TEST_P(WindowSinkPrinted, TakesTheWrittenLinesAsTheyAre) {
  const BlockCase& c = GetParam();
  std::string bytes;
  std::vector<std::uint32_t> ends;
  std::string expected;
  for (std::size_t i = 0; i < c.lines; ++i) {
    const std::string line = "rivi " + std::to_string(i) + "\n";
    bytes += line;
    ends.push_back(static_cast<std::uint32_t>(bytes.size()));
    if (c.limit == 0 || c.first + static_cast<std::int64_t>(i) <= c.limit) expected += line;
  }
  PrintingWindow window;
  std::int64_t anagramCount = 0;
  std::int32_t resultCount = 0;
  const bool cancel = false;
  WindowSink sink(window, anagramCount, resultCount, cancel, c.limit);
  const LinesTaken taken = sink.OnAnagrams(c.first, bytes, ends);
  EXPECT_EQ(window.printed, expected);
  EXPECT_EQ(window.firstRows, std::vector<std::int32_t>{Saturate(c.first - 1)});
  EXPECT_EQ(anagramCount, c.first - 1 + static_cast<std::int64_t>(taken.Lines));
  EXPECT_EQ(taken.GoOn, c.limit == 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowSinkPrinted,
                         ::testing::Values(BlockCase{"NoLimit", 0, 1, 10, -1},
                                           BlockCase{"LimitWithin", 5, 1, 10, -1},
                                           BlockCase{"PastTheLastRowNumber", 0, kLastRow - 2, 6, -1},
                                           BlockCase{"FarPastTheLastRowNumber", 0, kLastRow + 100, 4, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl
