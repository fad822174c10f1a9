// The generation run over the real engine and the headless window.

#include "run/generation_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "headless_window.h"
#include "test_support.h"

namespace kl {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Message = HeadlessWindow::Message;
using MessageKind = HeadlessWindow::MessageKind;

// The window's log records a call as its name and bare arguments, without quotes, so these two
// strings must match that spelling exactly. StepsOfARunInOrder compares whole log entries with
// them and uses the searching one as its marker.
const std::string kSelectingPanel = std::string("SetStatusText(1, ") + texts::kSelecting + ")";
const std::string kSearchingPanel = std::string("SetStatusText(1, ") + texts::kSearching + ")";

class RunTest : public ::testing::Test {
protected:
  void LoadWords(std::initializer_list<std::string_view> words) {
    engine.LoadDictionaryFromBytes(test::DictionaryBytes(words));
  }
  // The limits as the window's spin edits give them.
  void SetLimits(double minLength, double maxLength, double minWords, double maxWords) {
    request.MinWordLength = RoundLimit(minLength);
    request.MaxWordLength = RoundLimit(maxLength);
    request.MinWords = RoundLimit(minWords);
    request.MaxWords = RoundLimit(maxWords);
  }
  // The source text typed: the request's, and the window's that the run reads again.
  void SetSource(const std::string& text) {
    request.SourceText = text;
    window.SetSourceText(text);
  }
  // Single letters a, b, c, ...: the source made of the first `n` of them has
  // n! anagrams of n words when every ordering is kept.
  void LoadLetters(int n) {
    std::string bytes;
    for (int i = 0; i < n; ++i) bytes += std::string(1, static_cast<char>('a' + i)) + "\r\n";
    engine.LoadDictionaryFromBytes(bytes);
    std::string source;
    for (int i = 0; i < n; ++i) source += static_cast<char>('a' + i);
    SetSource(source);
    SetLimits(1, 1, 1, n);
    request.KeepOrderings = true;
  }
  std::int64_t LogCount(const std::string& entry) const {
    return std::count(window.Log().begin(), window.Log().end(), entry);
  }

  Engine engine;
  std::int32_t luodut = 0;  // the window's running total
  HeadlessWindow window;
  Request request;
  GenerationRun run{engine, window, &luodut};
};

// --- refusals ---------------------------------------------------------------

struct RefusalCase {
  // The fields list minWords before minLength, the reverse of SetLimits, so the test body passes
  // them by name. The case name becomes part of the test's name.
  const char* name;
  bool dictionary;
  std::string text;
  double minWords;
  double minLength;
  const char* message;  // nullptr: the request is accepted
};
// GoogleTest finds this overload through the argument's namespace and prints the case name in a
// failure instead of the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusalTest : public RunTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, ChecksInOrder) {
  const RefusalCase& c = GetParam();
  if (c.dictionary) LoadWords({"kissa", "sika", "kas", "sa"});
  SetSource(c.text);
  SetLimits(c.minLength, 12, c.minWords, 2);
  window.SetCountLabel("(7 kpl)");  // what an earlier run left
  luodut = 40;
  window.ClearLog();

  const RunOutcome outcome = run.Start(request);

  if (c.message == nullptr) {
    EXPECT_EQ(outcome.End, RunEnd::Done);
    EXPECT_EQ(outcome.Message, "");
    for (const Message& m : window.Messages()) EXPECT_NE(m.Kind, MessageKind::Error) << m.Text;
    EXPECT_EQ(run.SourceText(), c.text);
    EXPECT_TRUE(window.StartEnabled());
    return;
  }
  EXPECT_THAT(window.Messages(), ElementsAre(Message{MessageKind::Error, c.message}));
  EXPECT_EQ(outcome.End, c.dictionary ? RunEnd::Refused : RunEnd::NoDictionary);
  EXPECT_EQ(outcome.Message, c.message);
  // Nothing was read of the window, and nothing shown or kept changes.
  EXPECT_EQ(window.CountLabel(), "(7 kpl)");
  EXPECT_THAT(window.Rows(), ElementsAre(""));
  EXPECT_EQ(run.SourceText(), "");
  EXPECT_EQ(luodut, 40);
  EXPECT_EQ(LogCount("SetStartEnabled(false)"), 0);
  EXPECT_EQ(LogCount("GetSourceText()"), 0);
  EXPECT_FALSE(run.IsRunning());
}

// Each length row compares the text's length with minWords times the rounded minLength: "kissa"
// has 5 < 2 x 3 and is refused, "kisa" has 4 = 2 x 2 and passes. In the last row 5.5 becomes 6,
// and 5 < 1 x 6. Names must be unique and made of letters, digits or underscores, as GoogleTest
// builds test names from them.
INSTANTIATE_TEST_SUITE_P(
    Requests, RefusalTest,
    ::testing::Values(RefusalCase{"NoDictionary", false, "kissa", 1, 2, texts::kNoWords},
                      RefusalCase{"NoDictionaryBeforeEmptyText", false, "", 1, 2, texts::kNoWords},
                      RefusalCase{"EmptyText", true, "", 1, 2, texts::kNoText},
                      RefusalCase{"EmptyTextBeforeLength", true, "", 2, 3, texts::kNoText},
                      RefusalCase{"ShorterThanMinWordsTimesLength", true, "kissa", 2, 3, texts::kTooShort},
                      RefusalCase{"EqualLengthPasses", true, "kisa", 2, 2, nullptr},
                      RefusalCase{"SpacesCountAsCharacters", true, "ki sa", 1, 5, nullptr},
                      RefusalCase{"ThreeSpacesAreNotEmpty", true, "   ", 1, 3, nullptr},
                      // 2.5 rounds to 2 (halves to even): 5 >= 2 x 2 passes; 3.5 rounds to 4.
                      RefusalCase{"HalfRoundsDownToEven", true, "kissa", 2, 2.5, nullptr},
                      RefusalCase{"HalfRoundsUpToEven", true, "kissa", 1, 5.5, texts::kTooShort}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a whole run ------------------------------------------------------------

TEST_F(RunTest, StepsOfARunInOrder) {
  LoadWords({"ab", "ba", "a", "b"});
  SetSource("ab");
  SetLimits(1, 12, 1, 3);
  request.KeepOrderings = true;
  luodut = 10;
  window.ClearLog();

  run.Start(request);

  const std::vector<std::string>& log = window.Log();
  const auto searching = std::find(log.begin(), log.end(), kSearchingPanel);
  ASSERT_NE(searching, log.end());
  const std::vector<std::string> before(log.begin(), searching + 2);
  EXPECT_THAT(before,
              ElementsAre("SetCountLabel((0 kpl))", "SetStartEnabled(false)", "SetProgressPosition(0)",
                          "SetCancelEnabled(true)", kSelectingPanel, "PumpEvents()", "GetSourceText()",
                          "SetCommandsEnabled(false)", "SetResultRowCount(1)", "SetResultCell(0, )",
                          "SetProgressMax(4)", kSearchingPanel, "PumpEvents()"));

  const auto finishing = std::find(searching, log.end(), "SetCommandsEnabled(true)");
  ASSERT_NE(finishing, log.end());
  const std::vector<std::string> after(finishing, log.end());
  EXPECT_THAT(after, ElementsAre("SetCommandsEnabled(true)", "SetCountLabel((4 kpl))",
                                 "SetSpeedLabel(" + window.SpeedLabel() + ")", "SetCancelEnabled(false)",
                                 "SetProgressPosition(0)", "SetTotalLabel(14)", "SetStartEnabled(true)"));

  // The search's own operations: the first anagram fills the empty row.
  const std::vector<std::string> search(searching + 2, finishing);
  EXPECT_EQ(search.front(), "SetCountLabel((0 kpl))");
  EXPECT_EQ(std::count(search.begin(), search.end(), "StepProgress()"), 4);
  EXPECT_NE(std::find(search.begin(), search.end(), "SetResultCell(0, ab)"), search.end());

  EXPECT_THAT(window.Rows(), ElementsAre("ab", "ba", "a b", "b a"));
  EXPECT_EQ(run.ResultCount(), 4);
  EXPECT_EQ(run.CandidateCount(), 4);
  EXPECT_EQ(run.SourceText(), "ab");
  EXPECT_EQ(window.StatusText(kStatusPanelPhase), texts::kSearching);
  EXPECT_EQ(window.TotalLabel(), "14");
  EXPECT_EQ(luodut, 14);
  EXPECT_TRUE(window.Messages().empty());
  EXPECT_TRUE(window.StartEnabled());
  EXPECT_FALSE(window.CancelEnabled());
  EXPECT_TRUE(window.CommandsEnabled());
  EXPECT_FALSE(run.IsRunning());
}

// The window asks the run what it is doing and how far the count has come,
// rather than reading its texts back: the phase is set before each status
// text and is idle again for the run's end; the live count is never below the
// count the label was told.
class PhaseWindow final : public HeadlessWindow {
public:
  void SetStatusText(int panel, const std::string& text) override {
    HeadlessWindow::SetStatusText(panel, text);
    if (panel == kStatusPanelPhase) phases.push_back(run->Phase());
  }
  const GenerationRun* run = nullptr;
  std::vector<RunPhase> phases;  // at each status text
};

TEST(RunPhase, LeadsEachStatusTextAndTheLiveCountTheCountLabel) {
  Engine engine;
  engine.LoadDictionaryFromBytes(test::DictionaryBytes({"a", "b", "c", "d"}));
  PhaseWindow window;
  GenerationRun run(engine, window);
  window.run = &run;
  Request request;
  request.SourceText = "abcd";
  window.SetSourceText(request.SourceText);
  request.MinWordLength = request.MaxWordLength = 1;
  request.MaxWords = 4;
  request.KeepOrderings = true;
  request.CountAll = true;
  request.ResultLimit = 5;  // (a search that ends below it gives its own rows as the count of all)
  bool countBelowLabel = false;
  window.SetPumpHook([&] {
    const std::string& label = window.CountLabel();  // "(N kpl)"
    if (run.Phase() == RunPhase::Searching && label.size() > 1)
      countBelowLabel |= run.LiveCount() < std::stoll(label.substr(1));
  });
  EXPECT_EQ(run.Phase(), RunPhase::Idle);
  run.Start(request);
  EXPECT_THAT(window.phases, ElementsAre(RunPhase::Selecting, RunPhase::Searching, RunPhase::Counting));
  EXPECT_FALSE(countBelowLabel);
  EXPECT_EQ(run.Phase(), RunPhase::Idle);
  EXPECT_EQ(run.LiveCount(), 5);
  ASSERT_TRUE(run.Total().has_value());
  EXPECT_EQ(run.Total()->Count, 24u);
}

TEST_F(RunTest, RepeatedOrderingsAreDroppedUnlessKept) {
  LoadWords({"ab", "ba", "a", "b"});
  SetSource("ab");
  SetLimits(1, 12, 1, 3);
  request.KeepOrderings = false;
  run.Start(request);
  EXPECT_THAT(window.Rows(), ElementsAre("ab", "ba", "a b"));
  EXPECT_EQ(window.CountLabel(), "(3 kpl)");
}

TEST_F(RunTest, LettersAreReadAgainAfterTheFirstPump) {
  LoadWords({"ab", "ba", "a", "b", "kas", "sa"});
  SetSource("ab");
  SetLimits(1, 12, 1, 2);
  bool first = true;
  window.SetPumpHook([&] {
    if (first) window.SetSourceText("kas");  // the window only: typed during the run
    first = false;
  });
  run.Start(request);
  EXPECT_EQ(run.SourceText(), "ab");  // saved before the run began
  EXPECT_THAT(window.Rows(), ElementsAre("kas"));
}

TEST_F(RunTest, SourceLettersAreFoldedAndSpacesRemoved) {
  // "ääni", "öljy"; the source "Ääni Öljy" with capitals Ä and Ö.
  LoadWords({"\xE4\xE4ni", "\xF6ljy", "kissa"});
  SetSource("\xC4\xE4ni \xD6ljy");
  SetLimits(2, 12, 1, 2);
  request.KeepOrderings = true;
  run.Start(request);
  EXPECT_THAT(window.Rows(), ElementsAre("\xE4\xE4ni \xF6ljy", "\xF6ljy \xE4\xE4ni"));
  EXPECT_EQ(run.SourceText(), "\xC4\xE4ni \xD6ljy");
}

TEST_F(RunTest, LongSourceAndManyWordsPassUnchanged) {
  // 150 letters (beyond 128) and 36 words (beyond 32) reach the engine as given.
  LoadWords({std::string(30, 'a'), "b"});
  SetSource(std::string(150, 'a'));
  SetLimits(1, 36, 1, 36);
  run.Start(request);
  EXPECT_THAT(window.Rows(),
              ElementsAre(std::string(30, 'a') + (" " + std::string(30, 'a')) + (" " + std::string(30, 'a')) +
                          (" " + std::string(30, 'a')) + (" " + std::string(30, 'a'))));
  std::string words = "b";
  for (int i = 1; i < 36; ++i) words += " b";
  SetSource(std::string(36, 'b'));
  run.Start(request);
  EXPECT_THAT(window.Rows(), ElementsAre(words));
}

// --- nothing found ----------------------------------------------------------

struct NoResultCase {
  const char* name;
  std::string text;
  double minLength;
};
void PrintTo(const NoResultCase& c, std::ostream* os) {
  *os << c.name;
}

// Requests that pass every check and still have no anagram.
class NoResultTest : public RunTest, public ::testing::WithParamInterface<NoResultCase> {};

TEST_P(NoResultTest, ShowsTheMessageQuotingTheText) {
  const NoResultCase& c = GetParam();
  LoadWords({"a", "b", "ab", "kissa"});
  SetSource(c.text);
  SetLimits(c.minLength, 12, 1, 2);
  luodut = 5;
  run.Start(request);
  EXPECT_THAT(window.Messages(), ElementsAre(Message{MessageKind::Plain, NoResultMessage(c.text)}));
  EXPECT_EQ(window.Log().back(), "SetStartEnabled(true)");
  EXPECT_THAT(window.Rows(), ElementsAre(""));
  EXPECT_EQ(window.CountLabel(), "(0 kpl)");
  EXPECT_EQ(window.SpeedLabel(), "0");
  EXPECT_EQ(window.TotalLabel(), "5");
  EXPECT_EQ(run.ResultCount(), 0);
}

// The length check counts spaces but the search does not: "a b" passes with 3 >= 1 x 3, then only
// two letters remain, too few for a word of three. Three spaces pass the same way and leave no
// letters at all.
INSTANTIATE_TEST_SUITE_P(Edges, NoResultTest,
                         ::testing::Values(NoResultCase{"ThreeSpaces", "   ", 3},
                                           NoResultCase{"TwoLettersWithMinLengthThree", "a b", 3},
                                           NoResultCase{"NoWordFits", "xyz", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunTest, NoResultMessageText) {
  EXPECT_EQ(NoResultMessage("kissa"), "0 anagrammia sanoille 'kissa'.");
  // A long text is quoted by its first 60 characters and an ellipsis (0x85).
  const std::string sixty(60, 'a');
  EXPECT_EQ(NoResultMessage(sixty), "0 anagrammia sanoille '" + sixty + "'.");
  EXPECT_EQ(NoResultMessage(sixty + "b" + std::string(1 << 20, 'c')),
            "0 anagrammia sanoille '" + sixty + "\x85'.");
  EXPECT_EQ(PinnedWordRefusal(sixty + "bb", false),
            "Pidett\xE4v\xE4n sanan '" + sixty + "\x85' kirjaimia ei ole annetussa tekstiss\xE4!");
}

// --- stopping early ---------------------------------------------------------

TEST_F(RunTest, CancelInAPumpKeepsTheRowsFound) {
  LoadLetters(6);  // 720 anagrams in all
  luodut = 1;
  bool sawRunning = false;
  RunEnd strayClick = RunEnd::Done;
  window.SetPumpHook([&] {
    if (window.Rows().size() >= 3 && !window.Rows()[0].empty()) {
      sawRunning =
          run.IsRunning() && window.CancelEnabled() && !window.CommandsEnabled() && !window.StartEnabled();
      // The start button is disabled; a stray click starts nothing.
      strayClick = run.Start(request).End;
      run.Cancel();
    }
  });
  EXPECT_EQ(run.Start(request).End, RunEnd::Cancelled);

  EXPECT_TRUE(sawRunning);
  EXPECT_EQ(strayClick, RunEnd::Ignored);
  const std::int32_t found = run.ResultCount();
  EXPECT_GE(found, 3);
  EXPECT_LT(found, 720);
  EXPECT_EQ(window.Rows().size(), static_cast<std::size_t>(found));
  EXPECT_EQ(window.Rows().back().size(), 11u);  // "a b c d e f" in some order
  EXPECT_EQ(window.CountLabel(), "(" + std::to_string(found) + " kpl)");
  EXPECT_EQ(luodut, 1 + found);
  EXPECT_EQ(window.TotalLabel(), std::to_string(1 + found));
  EXPECT_EQ(window.ProgressPosition(), 0);
  EXPECT_FALSE(window.CancelEnabled());
  EXPECT_TRUE(window.CommandsEnabled());
  EXPECT_TRUE(window.StartEnabled());
  EXPECT_TRUE(window.Messages().empty());
  EXPECT_EQ(LogCount("SetStartEnabled(false)"), 1);

  // The next run clears the flag and runs to the end.
  window.SetPumpHook(nullptr);
  EXPECT_EQ(run.Start(request).End, RunEnd::Done);
  EXPECT_EQ(run.ResultCount(), 720);
}

TEST_F(RunTest, QuitInAPumpEndsTheRunInOrder) {
  LoadLetters(6);
  window.SetPumpHook([&] {
    if (window.Rows().size() >= 2 && !window.Rows()[0].empty()) window.SetTerminating(true);
  });
  EXPECT_EQ(run.Start(request).End, RunEnd::Quit);
  const std::int32_t found = run.ResultCount();
  EXPECT_GE(found, 2);
  EXPECT_LT(found, 720);
  EXPECT_EQ(window.Rows().size(), static_cast<std::size_t>(found));
  EXPECT_EQ(luodut, found);
  EXPECT_EQ(window.ProgressPosition(), 0);
  EXPECT_FALSE(window.CancelEnabled());
  EXPECT_EQ(window.Log().back(), "SetStartEnabled(true)");
}

// A run cancelled before its first row has not found that there is nothing:
// no "0 anagrammia" box (the window's status says it was stopped).
TEST_F(RunTest, CancelBeforeTheFirstRowShowsNoNothingFoundBox) {
  LoadLetters(4);
  window.SetPumpHook([&] { run.Cancel(); });
  EXPECT_EQ(run.Start(request).End, RunEnd::Cancelled);
  // The flag is cleared before the first pump, so a cancel taken there stands.
  EXPECT_EQ(run.ResultCount(), 0);
  EXPECT_THAT(window.Messages(), IsEmpty());
  window.SetPumpHook({});
  SetSource("zzzz");  // a run to its end that finds nothing still says so
  EXPECT_EQ(run.Start(request).End, RunEnd::Done);
  EXPECT_THAT(window.Messages(), ElementsAre(Message{MessageKind::Plain, NoResultMessage("zzzz")}));
}

// Memory running out anywhere in the run, here in a pump: before candidate
// selection (pump 1 of the run), before the search (pump 2) or amid the
// anagrams (0: once three rows are in).
class OutOfMemoryTest : public RunTest, public ::testing::WithParamInterface<int> {};

TEST_P(OutOfMemoryTest, EndsAsAStoppedRunWithItsRowsKept) {
  LoadLetters(6);  // 720 anagrams in all
  luodut = 3;
  const int failingPump = GetParam();
  int pumps = 0;
  window.SetPumpHook([&] {
    const bool amid = failingPump == 0 && window.Rows().size() >= 3 && !window.Rows()[0].empty();
    if (++pumps == failingPump || amid) throw std::bad_alloc();
  });

  const RunOutcome outcome = run.Start(request);

  EXPECT_EQ(outcome.End, RunEnd::OutOfMemory);
  EXPECT_EQ(outcome.Message, texts::kOutOfMemory);
  EXPECT_THAT(window.Messages(), ElementsAre(Message{MessageKind::Error, texts::kOutOfMemory}));
  const std::int32_t found = run.ResultCount();
  EXPECT_LT(found, 720);
  EXPECT_EQ(run.AnagramCount(), found);
  if (failingPump == 0) {
    EXPECT_GE(found, 3);
    EXPECT_EQ(window.Rows().size(), static_cast<std::size_t>(found));
    for (const std::string& row : window.Rows()) EXPECT_EQ(row.size(), 11u) << row;
  } else {
    EXPECT_EQ(found, 0);
  }
  EXPECT_EQ(window.CountLabel(), "(" + std::to_string(found) + " kpl)");
  EXPECT_EQ(luodut, 3 + found);
  EXPECT_EQ(window.TotalLabel(), std::to_string(3 + found));
  // The window is usable again.
  EXPECT_FALSE(run.IsRunning());
  EXPECT_TRUE(window.StartEnabled());
  EXPECT_TRUE(window.CommandsEnabled());
  EXPECT_FALSE(window.CancelEnabled());
  EXPECT_EQ(window.ProgressPosition(), 0);
  EXPECT_EQ(window.Log().back(), "SetStartEnabled(true)");

  // The engine holds nothing of the failed run: the next one finds every anagram.
  window.SetPumpHook(nullptr);
  EXPECT_EQ(run.Start(request).End, RunEnd::Done);
  EXPECT_EQ(run.ResultCount(), 720);
  EXPECT_EQ(window.Rows().size(), 720u);
}

INSTANTIATE_TEST_SUITE_P(Pumps, OutOfMemoryTest, ::testing::Values(1, 2, 0));

// With setLimit false the run keeps its built-in limit and the limit field is not used.
struct LimitCase {
  const char* name;
  bool setLimit;
  std::int32_t limit;
  std::int32_t expected;
};
void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.name;
}

class ResultLimitTest : public RunTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ResultLimitTest, StopsAtTheLimit) {
  const LimitCase& c = GetParam();
  LoadLetters(8);  // 8! = 40320 anagrams
  window.SetLogging(false);
  if (c.setLimit) request.ResultLimit = c.limit;
  EXPECT_EQ(run.Start(request).End, RunEnd::Done);
  EXPECT_EQ(run.ResultCount(), c.expected);
  EXPECT_EQ(run.AnagramCount(), c.expected);
  EXPECT_EQ(window.Rows().size(), static_cast<std::size_t>(c.expected));
  EXPECT_EQ(window.Rows().front(), "a b c d e f g h");
  if (c.expected == 40320) {
    EXPECT_EQ(window.Rows().back(), "h g f e d c b a");
  }
  EXPECT_EQ(window.CountLabel(), "(" + std::to_string(c.expected) + " kpl)");
  EXPECT_EQ(luodut, c.expected);
}

// 8! = 40320 is above the default of 32766, so the default cuts the run short. A limit of 0 means
// no limit, not zero rows.
INSTANTIATE_TEST_SUITE_P(Limits, ResultLimitTest,
                         ::testing::Values(LimitCase{"Default32766", false, 0, 32766},
                                           LimitCase{"NoLimit", true, 0, 40320},
                                           LimitCase{"Small", true, 100, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunTest, TotalSaturatesInsteadOfOverflowing) {
  LoadWords({"ab", "ba", "a", "b"});
  SetSource("ab");
  SetLimits(1, 12, 1, 3);
  request.KeepOrderings = true;
  luodut = std::numeric_limits<std::int32_t>::max() - 1;
  run.Start(request);
  EXPECT_EQ(luodut, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(window.TotalLabel(), "2147483647");
}

// --- helpers ----------------------------------------------------------------

TEST(StripSpaces, RemovesOnlyByte32) {
  // The literals are split because d and e are hex digits: written together, "\xA0de" would be
  // read as one long escape. The tab and byte 0xA0 are kept, although both may count as white
  // space elsewhere.
  EXPECT_EQ(StripSpaces(" a b\tc\xA0"
                        "d  e "),
            "ab\tc\xA0"
            "de");
  EXPECT_EQ(StripSpaces("   "), "");
}

TEST(RoundLimit, HalvesToEvenAndSaturates) {
  struct Row {
    double in;
    std::int32_t out;
  };
  // Only exact halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, while 1.4999 and
  // 1.5001 go to the nearest. Values beyond 32 bits are held at the ends of the range. The minimum
  // is written as a subtraction because 2147483648 does not fit in an int.
  const Row rows[] = {{2, 2},
                      {2.5, 2},
                      {3.5, 4},
                      {0.5, 0},
                      {1.4999, 1},
                      {1.5001, 2},
                      {-0.5, 0},
                      {-1.5, -2},
                      {36, 36},
                      {1e12, 2147483647},
                      {-1e12, -2147483647 - 1}};
  for (const Row& r : rows) EXPECT_EQ(RoundLimit(r.in), r.out) << r.in;
  // NaN compares false with every bound, so clamping alone would not catch it, and converting it
  // to an integer is undefined. It has a result of its own, 1.
  EXPECT_EQ(RoundLimit(std::numeric_limits<double>::quiet_NaN()), 1);
}

}  // namespace
}  // namespace kl
