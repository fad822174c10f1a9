// Runs beyond what the engine holds: a source text of 10,000 letters, and 36
// words allowed on the large bundled dictionary. Neither may crash; the second
// must stop on the cancel button (and on a quit) at its next poll. The pumps'
// timing is printed, not asserted: the longest gap between two pumps is how
// long a press of the cancel button can wait to be seen.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "engine/cp1252.h"
#include "engine/engine.h"
#include "faults_common.h"
#include "headless_window.h"
#include "run/generation_run.h"

#ifndef KL_SOURCE_DIR
#error "KL_SOURCE_DIR must name the source tree"
#endif

namespace kl {
namespace {

using Clock = std::chrono::steady_clock;
using Kind = HeadlessWindow::MessageKind;

// True when `line` is made of exactly the letters `letters` (sorted), in
// words of the given lengths, at most `maxWords` of them.
bool IsAnagramLine(const std::string& line, std::string letters, std::size_t maxWords) {
  std::string joined;
  std::size_t words = 1;
  for (char c : line) {
    if (c == ' ') {
      ++words;
    } else {
      joined += c;
    }
  }
  std::sort(joined.begin(), joined.end());
  std::sort(letters.begin(), letters.end());
  return joined == letters && words <= maxWords;
}

void SetLimits(Request& request, std::int32_t minLength, std::int32_t maxLength, std::int32_t minWords,
               std::int32_t maxWords) {
  request.MinWordLength = minLength;
  request.MaxWordLength = maxLength;
  request.MinWords = minWords;
  request.MaxWords = maxWords;
}

// The run must end in its idle state whatever stopped it.
void ExpectIdle(const HeadlessWindow& window, const GenerationRun& run) {
  EXPECT_FALSE(run.IsRunning());
  EXPECT_TRUE(window.StartEnabled());
  EXPECT_FALSE(window.CancelEnabled());
  EXPECT_TRUE(window.CommandsEnabled());
  EXPECT_EQ(window.ProgressPosition(), 0);
  EXPECT_EQ(window.CountLabel(), "(" + std::to_string(run.ResultCount()) + " kpl)");
}

TEST(LongSource, TenThousandLettersNeitherCrashNorGiveFalseAnagrams) {
  Engine engine;
  engine.LoadDictionaryFromBytes("a\r\nab\r\nba\r\nabc\r\nkissa\r\n");
  Request request;
  HeadlessWindow window;
  window.SetLogging(false);
  GenerationRun run(engine, window);
  std::string source;
  for (int i = 0; i < 10'000; ++i) source += static_cast<char>("abc"[i % 3]);
  request.SourceText = source;
  window.SetSourceText(source);
  SetLimits(request, 1, 36, 1, 36);
  const auto start = Clock::now();
  run.Start(request);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  ExpectIdle(window, run);
  std::printf("10,000-letter source: %d anagrams, %zu messages, %lld ms\n", run.ResultCount(),
              window.Messages().size(), static_cast<long long>(ms));
  for (const auto& m : window.Messages()) std::printf("  message: %.60s...\n", m.Text.c_str());
  // No anagram of 36 words or fewer can spell 10,000 letters from these words.
  EXPECT_EQ(run.ResultCount(), 0);
  if (run.ResultCount() == 0) {
    EXPECT_FALSE(window.Messages().empty());
  }
  for (const auto& row : window.Rows()) {
    if (!row.empty()) {
      EXPECT_TRUE(IsAnagramLine(row, source, 36)) << row.substr(0, 80);
    }
  }
}

// The large bundled list, or (in a tree without it) a made-up one of 37,448 words.
std::string LargeDictionary() {
  const auto path = std::filesystem::path(KL_SOURCE_DIR) / "resources" / "suomi.dic";
  if (std::filesystem::exists(path)) return faults::ReadFile(path);
  std::string bytes;
  const std::string letters = "aeiklnst";
  std::vector<std::string> level{""};
  for (int length = 1; length <= 5; ++length) {
    std::vector<std::string> next;
    for (const auto& stem : level) {
      for (char c : letters) {
        next.push_back(stem + c);
        bytes += stem + c + "\r\n";
      }
    }
    level = std::move(next);
  }
  return bytes;
}

TEST(LongSource, TenThousandLettersOnTheLargeDictionary) {
  Engine engine;
  engine.LoadDictionaryFromBytes(LargeDictionary());
  Request request;
  HeadlessWindow window;
  window.SetLogging(false);
  GenerationRun run(engine, window);
  std::string source;
  const std::string letters = "kirjainlaari on anagrammien tekij\xE4 ";
  while (source.size() < 10'000) source += letters;
  request.SourceText = source;
  window.SetSourceText(source);
  SetLimits(request, 1, 36, 1, 36);
  // The two pumps around candidate selection: the cancel button is not seen between them.
  std::vector<Clock::time_point> pumps;
  window.SetPumpHook([&] { pumps.push_back(Clock::now()); });
  const auto start = Clock::now();
  run.Start(request);
  const auto end = Clock::now();
  ExpectIdle(window, run);
  ASSERT_GE(pumps.size(), 2u);
  auto ms = [](auto span) { return std::chrono::duration<double, std::milli>(span).count(); };
  std::printf(
      "10,000-character source on %d words: %d candidates, %d anagrams, %.1f ms in all, %.1f ms between the "
      "pumps around candidate selection, %.1f ms from there to the next pump, %zu pumps, %.1f ms from the "
      "start to the first pump, %.1f ms from the last pump to the end, longest gap %.1f ms\n",
      engine.WordCount(), run.CandidateCount(), run.ResultCount(), ms(end - start), ms(pumps[1] - pumps[0]),
      ms((pumps.size() > 2 ? pumps[2] : end) - pumps[1]), pumps.size(), ms(pumps.front() - start),
      ms(end - pumps.back()), [&] {
        double longest = 0;
        for (std::size_t i = 1; i < pumps.size(); ++i)
          longest = std::max(longest, ms(pumps[i] - pumps[i - 1]));
        return longest;
      }());
  EXPECT_EQ(run.ResultCount(), 0);  // 36 words of at most 128 letters cannot spell it
  EXPECT_EQ(window.Messages().size(), 1u);
}

// A pasted sentence of 114 characters with three words allowed: almost every
// word of the list is a candidate, and no three of them can use up all the
// letters. The run must still see the cancel button while it works: a cancel
// asked for in a pump after 1,000 first-level candidates must end the search
// soon after them, not after the whole first level.
TEST(LongSource, AHundredLettersAndThreeWordsStillSeeTheCancel) {
  Engine engine;
  engine.LoadDictionaryFromBytes(LargeDictionary());
  Request request;
  HeadlessWindow window;
  window.SetLogging(false);
  GenerationRun run(engine, window);
  request.SourceText =
      "kirjainlaari on suomenkielinen anagrammigeneraattori joka etsii sanoja annetuista kirjaimista "
      "nopeasti "
      "ja helposti";
  window.SetSourceText(request.SourceText);
  SetLimits(request, 1, 36, 1, 3);
  std::int64_t stepsAtCancel = -1;
  Clock::time_point last{};
  double longestGapMs = 0;
  window.SetPumpHook([&] {
    const auto now = Clock::now();
    if (window.StatusText(kStatusPanelPhase) != texts::kSearching) return;
    if (last != Clock::time_point{}) {
      longestGapMs = std::max(longestGapMs, std::chrono::duration<double, std::milli>(now - last).count());
    }
    last = now;
    if (stepsAtCancel < 0 && window.ProgressSteps() >= 1000) {
      stepsAtCancel = window.ProgressSteps();
      run.Cancel();
    }
  });
  const auto start = Clock::now();
  run.Start(request);
  const double totalMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  ExpectIdle(window, run);
  std::printf(
      "114 characters, 3 words: %d candidates, %lld first-level steps, cancel asked at step %lld, "
      "longest gap between pumps %.1f ms, %.1f ms in all\n",
      run.CandidateCount(), static_cast<long long>(window.ProgressSteps()),
      static_cast<long long>(stepsAtCancel), longestGapMs, totalMs);
  ASSERT_GT(run.CandidateCount(), 2000);
  EXPECT_GE(stepsAtCancel, 0);
  EXPECT_LT(window.ProgressSteps(), 2000) << "the first level ran on without processing events";
}

struct StopCase {
  const char* Name;
  bool Quit;  // true: the application is asked to quit instead of the cancel button
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.Name;
}

class StopLargeRun : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopLargeRun, ThirtySixWordsStopAtTheNextPoll) {
  static const std::string dictionary = LargeDictionary();
  Engine engine;
  engine.LoadDictionaryFromBytes(dictionary);
  ASSERT_GT(engine.WordCount(), 30'000);
  Request request;
  HeadlessWindow window;
  window.SetLogging(false);
  GenerationRun run(engine, window);
  request.ResultLimit = 0;  // else 32,766 anagrams end it within a few milliseconds
  const std::string source = "kirjainlaari anagrammista";
  request.SourceText = source;
  window.SetSourceText(source);
  SetLimits(request, 1, 36, 1, 36);

  // Every pump's time; the stop is asked for once the search has run half a
  // second, as a user's press would come.
  std::vector<Clock::time_point> pumps;
  pumps.reserve(1 << 22);
  Clock::time_point selectionStart{}, searchStart{}, stopAt{};
  std::int64_t pumpsAtStop = -1;
  window.SetPumpHook([&] {
    const auto now = Clock::now();
    if (window.StatusText(kStatusPanelPhase) != texts::kSearching) {
      selectionStart = now;
      return;
    }
    if (pumps.empty()) searchStart = now;
    pumps.push_back(now);
    if (pumpsAtStop < 0 &&
        (pumps.size() >= (1u << 22) || now - searchStart > std::chrono::milliseconds(500))) {
      pumpsAtStop = static_cast<std::int64_t>(pumps.size());
      stopAt = now;
      if (GetParam().Quit) {
        window.SetTerminating(true);
      } else {
        run.Cancel();
      }
    }
  });
  run.Start(request);
  const auto end = Clock::now();

  ASSERT_GE(pumpsAtStop, 0) << "the search ended before the stop was asked for";
  ExpectIdle(window, run);
  // Levels whose walk had just ended may still pump on the way out, but the
  // search does no more work: at most one pump per open level.
  EXPECT_LE(static_cast<std::int64_t>(pumps.size()) - pumpsAtStop, 36);
  EXPECT_EQ(static_cast<std::int64_t>(window.Rows().size()), std::max(run.ResultCount(), 1));
  const std::string letters = LowerCaseAnsi(StripSpaces(source));
  for (std::int32_t i = 0; i < std::min(run.ResultCount(), 2000); ++i) {
    ASSERT_TRUE(IsAnagramLine(window.Rows()[static_cast<std::size_t>(i)], letters, 36))
        << window.Rows()[static_cast<std::size_t>(i)];
  }

  double longestGapMs = 0;
  for (std::size_t i = 1; i < static_cast<std::size_t>(pumpsAtStop); ++i) {
    longestGapMs =
        std::max(longestGapMs, std::chrono::duration<double, std::milli>(pumps[i] - pumps[i - 1]).count());
  }
  std::printf(
      "%s: candidate selection (no pump) %.3f ms; %zu pumps in the search before the stop, longest gap "
      "between two pumps %.3f ms; stop to idle %.3f ms; %d anagrams\n",
      GetParam().Name, std::chrono::duration<double, std::milli>(searchStart - selectionStart).count(),
      static_cast<std::size_t>(pumpsAtStop), longestGapMs,
      std::chrono::duration<double, std::milli>(end - stopAt).count(), run.ResultCount());
}

INSTANTIATE_TEST_SUITE_P(Faults, StopLargeRun,
                         ::testing::Values(StopCase{"Cancel", false}, StopCase{"Quit", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kl
