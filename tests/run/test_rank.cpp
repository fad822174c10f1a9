// The run's ranking and steering: the score of a line, the best-first order
// against the found order, pinned and excluded words, their refusal and
// header line, and the count of all anagrams.

#include "run/rank.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "headless_window.h"
#include "run/generation_run.h"
#include "test_support.h"

namespace kl {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// A small commonness table in the side file's format.
const char* const kTable =
    "aari\t0\t0\tn\r\n"
    "arki\t9\t9\tn\r\n"
    "ja\t15\t15\tc\r\n"
    "kala\t8\t8\tn\r\n"
    "kr\t0\t0\tx\r\n"
    "laji\t9\t9\tn\r\n"
    "lajiin\t3\t9\tn\r\n"
    "talo\t10\t10\tn\r\n"
    "vanha\t9\t9\ta\r\n";

// Scores lines against a small commonness table and checks them mostly by comparison, not by fixed
// numbers. Further down, SteeringTest runs whole generations with an engine, settings and a
// headless window, and the best-first tests built on it compare a ranked run with the rows of an
// unranked run sorted in the test.
class ScoreTest : public ::testing::Test {
protected:
  void SetUp() override { table.LoadFromBytes(kTable); }
  std::int32_t Score(std::string_view line, std::string_view source = "abcdefgh") const {
    return ScoreLine(line, source, &table);
  }
  CommonnessTable table;
};

TEST_F(ScoreTest, TableReadsItsLinesAndTakesOtherWordsAsRare) {
  EXPECT_TRUE(table.Loaded());
  EXPECT_EQ(table.Size(), 9u);
  const WordCommonness lajiin = table.Find("lajiin");
  EXPECT_EQ(lajiin.Form, 3);
  EXPECT_EQ(lajiin.Base, 9);
  EXPECT_EQ(lajiin.Class, 'n');
  const WordCommonness missing = table.Find("lajii");
  EXPECT_EQ(missing.Form, 0);
  EXPECT_EQ(missing.Base, 0);

  // Lines it does not understand are passed over; a table out of order still finds its words.
  CommonnessTable odd;
  // Two lines are kept: the kissa line with 99 and the koira line with a field too few are
  // dropped, and the blank line adds nothing. "auto" after "talo" breaks the alphabetical order,
  // so a binary search over the lines as given could miss a word.
  odd.LoadFromBytes("talo\t10\t10\tn\nkissa\t99\t1\tn\r\nkoira\t4\tn\r\n\r\nauto\t5\t6\tn\n");
  EXPECT_EQ(odd.Size(), 2u);
  EXPECT_EQ(odd.Find("auto").Base, 6);
  EXPECT_EQ(odd.Find("talo").Form, 10);
  EXPECT_EQ(odd.Find("kissa").Form, 0);
  EXPECT_FALSE(CommonnessTable().Loaded());
}

struct Preference {
  const char* why;
  const char* better;
  const char* worse;
  const char* source;
};
void PrintTo(const Preference& p, std::ostream* os) {
  *os << p.why << ": " << p.better << " > " << p.worse;
}

class PreferenceTest : public ScoreTest, public ::testing::WithParamInterface<Preference> {};

// Both lines are scored against the same source text, and the better one must be strictly higher:
// a tie fails too.
TEST_P(PreferenceTest, RanksTheBetterLineHigher) {
  const Preference& p = GetParam();
  EXPECT_GT(Score(p.better, p.source), Score(p.worse, p.source));
}

// The first case sets 10 for "talo" against 0 for "aari". In the last, "lajiin" has 3 itself but a
// base of 9, against 0 and 0. Tests are named by index because the reasons hold spaces, which a
// test name may not.
INSTANTIATE_TEST_SUITE_P(
    Rules, PreferenceTest,
    ::testing::Values(Preference{"commoner words", "vanha talo", "vanha aari", ""},
                      Preference{"one rare word spoils a line", "arki laji", "talo aari", ""},
                      Preference{"fewer words", "laji", "arki laji", ""},
                      Preference{"no abbreviation", "arki lajiin", "aari kr lajiin", ""},
                      Preference{"the source reused", "arki lajiin", "kirjain laari", "kirjainlaari"},
                      Preference{"a word of the source", "arki lajiin", "kirjain laari", "kirjain laari"},
                      Preference{"a base word's form counts", "lajiin", "aari", ""}),
    [](const auto& info) { return "Rule" + std::to_string(info.index); });

// A null table is allowed. One word then beats two, "ta lo" beats "tl oa" with its vowelless "tl",
// and a word copied from the source loses to another of the same letters. With an empty source
// "talo" and "olat" tie.
TEST(ScoreWithoutTable, RanksByTheLinesShapeAlone) {
  // A dictionary of the user's own: no commonness at all.
  EXPECT_GT(ScoreLine("talo", "", nullptr), ScoreLine("ta lo", "", nullptr));
  EXPECT_GT(ScoreLine("ta lo", "", nullptr), ScoreLine("tl oa", "", nullptr));
  EXPECT_GT(ScoreLine("alot", "talo", nullptr), ScoreLine("talo", "talo", nullptr));
  EXPECT_EQ(ScoreLine("talo", "", nullptr), ScoreLine("olat", "", nullptr));
}

// The least sum that beats a threshold is where Combine's score first rises
// above it, for negative sums and thresholds too.
struct SumBound {
  std::int32_t Threshold;
  std::int32_t Weakest;
  std::size_t Count;
};
class LeastSumAboveTest : public ::testing::TestWithParam<SumBound> {};

TEST_P(LeastSumAboveTest, IsWhereTheScoreFirstRisesAboveTheThreshold) {
  const SumBound b = GetParam();
  const std::int64_t least = LineScorer::LeastSumAbove(b.Threshold, b.Weakest, b.Count);
  EXPECT_GT(LineScorer::Combine(b.Weakest, least, b.Count), b.Threshold);
  EXPECT_LE(LineScorer::Combine(b.Weakest, least - 1, b.Count), b.Threshold);
}

INSTANTIATE_TEST_SUITE_P(Lines, LeastSumAboveTest,
                         ::testing::Values(SumBound{0, 0, 1}, SumBound{100, 40, 1}, SumBound{812, 300, 2},
                                           SumBound{-50, -20, 3}, SumBound{250, 90, 4}, SumBound{-1, 5, 7}));

// --- the run ------------------------------------------------------------------

class SteeringTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Every row of "abcd" in one to four words.
    engine.LoadDictionaryFromBytes(
        test::DictionaryBytes({"a", "ab", "abc", "abcd", "b", "ba", "bad", "c", "cd", "d", "da", "dc"}));
    SetSource("abcd");
    Limits(1, 4, 1, 4);
  }
  void Limits(std::int32_t minLength, std::int32_t maxLength, std::int32_t minWords, std::int32_t maxWords) {
    request.MinWordLength = minLength;
    request.MaxWordLength = maxLength;
    request.MinWords = minWords;
    request.MaxWords = maxWords;
  }
  void SetSource(const std::string& text) {
    request.SourceText = text;
    window.SetSourceText(text);
  }
  void Steer(const std::vector<std::string>& pinned, const std::vector<std::string>& excluded) {
    request.Steering.Set(pinned, excluded);
  }
  std::vector<std::string> Rows() {
    EXPECT_EQ(run.Start(request).End, RunEnd::Done);
    if (run.ResultCount() == 0) return {};
    return window.Rows();
  }

  Engine engine;
  std::int32_t luodut = 0;
  HeadlessWindow window;
  Request request;
  GenerationRun run{engine, window, &luodut};
};

struct SteeringCase {
  const char* name;
  std::vector<std::string> pinned;
  std::vector<std::string> excluded;
  // The maximum stands before the minimum here, the reverse of Limits, so "2, 1" in a case means
  // one to two words.
  int maxWords;
  int minWords;
  std::vector<std::string> rows;  // in any order
};
void PrintTo(const SteeringCase& c, std::ostream* os) {
  *os << c.name;
}

class SteeringCases : public SteeringTest, public ::testing::WithParamInterface<SteeringCase> {};

TEST_P(SteeringCases, RowsHoldThePinnedWordsAndNoExcludedOne) {
  const SteeringCase& c = GetParam();
  Limits(1, 3, c.minWords, c.maxWords);  // "abcd" itself is too long a word here
  Steer(c.pinned, c.excluded);
  EXPECT_THAT(Rows(), UnorderedElementsAreArray(c.rows));
  EXPECT_EQ(run.AnagramCount(), static_cast<std::int64_t>(c.rows.size()));
}

// Pinning "cd" leaves a and b, which give "ab", "ba" or "a b"; a limit of 2 words drops the last,
// as the pinned word counts. "C D" is folded and split into two pinned words. "db" is accepted
// though no dictionary word, but a and c would need two more words, so no row fits in 2. Pinned
// words that break the word limits give an empty result, not a refusal. Excluding "dc" and "BA"
// removes three of the six plain rows, and an empty excluded word has no effect.
INSTANTIATE_TEST_SUITE_P(
    Words, SteeringCases,
    ::testing::Values(
        SteeringCase{"Plain", {}, {}, 2, 1, {"ab cd", "ab dc", "abc d", "ba cd", "ba dc", "bad c"}},
        SteeringCase{"PinnedFirst", {"cd"}, {}, 3, 1, {"cd ab", "cd ba", "cd a b"}},
        SteeringCase{"PinnedCountsInTheWordLimit", {"cd"}, {}, 2, 1, {"cd ab", "cd ba"}},
        SteeringCase{"PinnedNeedNotBeInTheDictionary", {"db"}, {}, 2, 1, {}},
        SteeringCase{"PinnedFoldedAndParted", {"C D"}, {}, 4, 1, {"c d ab", "c d ba", "c d a b"}},
        SteeringCase{"PinnedTakingEveryLetter", {"bad", "c"}, {}, 2, 1, {"bad c"}},
        SteeringCase{"PinnedTakingEveryLetterBelowMinWords", {"bad", "c"}, {}, 4, 3, {}},
        SteeringCase{"PinnedOverTheMaxWords", {"a", "b", "c"}, {}, 2, 1, {}},
        SteeringCase{"Excluded", {}, {"dc", "BA"}, 2, 1, {"ab cd", "abc d", "bad c"}},
        SteeringCase{"ExcludedNotACandidate",
                     {},
                     {"zz"},
                     2,
                     1,
                     {"ab cd", "ab dc", "abc d", "ba cd", "ba dc", "bad c"}},
        SteeringCase{"PinnedAndExcluded", {"cd"}, {"ba", ""}, 3, 1, {"cd ab", "cd a b"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SteeringTest, PinnedWordWithoutItsLettersIsRefusedByName) {
  struct Case {
    std::vector<std::string> pinned;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"abe"}, "Pidett\xE4v\xE4n sanan 'abe' kirjaimia ei ole annetussa tekstiss\xE4!"},
      {{"ab", "Ba"},
       "Pidett\xE4v\xE4n sanan 'ba' kirjaimet eiv\xE4t riit\xE4 muiden pidett\xE4vien sanojen j\xE4lkeen!"},
  };
  for (const Case& c : cases) {
    window.ClearLog();
    Steer(c.pinned, {});
    const RunOutcome outcome = run.Start(request);
    EXPECT_EQ(outcome.End, RunEnd::Refused);
    EXPECT_EQ(outcome.Message, c.message);
    ASSERT_FALSE(window.Messages().empty());
    EXPECT_EQ(window.Messages().back().Text, c.message);
    EXPECT_EQ(window.Messages().back().Kind, HeadlessWindow::MessageKind::Error);
    EXPECT_EQ(run.CandidateCount(), 0) << "nothing ran";
  }
  EXPECT_EQ(PinnedWordRefusal("\xE4iti", false),
            "Pidett\xE4v\xE4n sanan '\xE4iti' kirjaimia ei ole annetussa tekstiss\xE4!");
}

TEST_F(SteeringTest, HeaderLineNamesTheWordsOnlyWhenSet) {
  EXPECT_EQ(SteeringHeaderLine({}, {}), "");
  EXPECT_EQ(SteeringHeaderLine({"kissa", "koira"}, {}), "Pidetyt sanat: kissa, koira.");
  EXPECT_EQ(SteeringHeaderLine({}, {"ja"}), "Pois j\xE4tetyt sanat: ja.");
  EXPECT_EQ(SteeringHeaderLine({"\xE4iti"}, {"ja", "on"}),
            "Pidetyt sanat: \xE4iti. Pois j\xE4tetyt sanat: ja, on.");

  // The run's own: the words of the last accepted run, as it used them.
  EXPECT_EQ(run.SteeringHeaderLine(), "");
  Steer({"C D"}, {"BA"});
  Rows();
  EXPECT_EQ(run.SteeringHeaderLine(), "Pidetyt sanat: c, d. Pois j\xE4tetyt sanat: ba.");
  Steer({"zz"}, {"BA"});  // refused: the header keeps the rows' words
  run.Start(request);
  EXPECT_EQ(run.SteeringHeaderLine(), "Pidetyt sanat: c, d. Pois j\xE4tetyt sanat: ba.");
}

// The best-first rows are the found rows sorted by score, ties in the found
// order, cut at the limit; with the orderings dropped each row's words are
// in the fixed order.
struct OrderCase {
  const char* name;
  // True keeps every ordering of a row's words as a row of its own; false keeps one row per set of
  // words.
  bool toista;
  bool table;
  // 0 means no limit.
  std::int32_t limit;
};
void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << c.name;
}

class BestFirstTest : public SteeringTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(BestFirstTest, IsTheFoundOrderSortedByScore) {
  const OrderCase& c = GetParam();
  // Every word of one or two of the letters a, i, k, l; some of them in the table.
  std::string words;
  const std::string letters = "aikl";
  for (char x : letters) {
    words += std::string(1, x) + "\r\n";
    for (char y : letters) words += std::string{x, y} + "\r\n";
  }
  engine.LoadDictionaryFromBytes(words);
  CommonnessTable table;
  table.LoadFromBytes(
      "ai\t5\t5\tn\r\nak\t0\t0\tx\r\nii\t0\t9\ta\r\nka\t2\t7\tp\r\nki\t9\t9\tv\r\nla\t3\t3\tn\r\n");
  SetSource("kaila kali");
  Limits(1, 2, 1, 5);
  request.KeepOrderings = c.toista;
  run.SetCommonness(c.table ? &table : nullptr);
  request.ResultLimit = 0;
  const std::vector<std::string> found = Rows();
  ASSERT_GT(found.size(), 20u);

  std::vector<std::pair<std::int32_t, std::string>> expected;
  const LineScorer scorer("kaila kali", c.table ? &table : nullptr);
  for (const std::string& row : found) {
    expected.emplace_back(scorer.Line(row, !c.toista), c.toista ? row : OrderWords(row, scorer));
  }
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  const std::size_t kept = c.limit == 0 ? expected.size() : std::min<std::size_t>(c.limit, expected.size());
  std::vector<std::string> best;
  for (std::size_t i = 0; i < kept; ++i) best.push_back(expected[i].second);
  // Equal scores must be there for the ties to show.
  EXPECT_TRUE(std::adjacent_find(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
                return a.first == b.first;
              }) != expected.end());

  request.Order = ResultOrder::Best;
  request.ResultLimit = c.limit;
  EXPECT_THAT(Rows(), ElementsAreArray(best));
  EXPECT_EQ(run.ResultCount(), static_cast<std::int32_t>(kept));
  EXPECT_EQ(run.VisitedCount(), static_cast<std::int64_t>(found.size()));
  EXPECT_EQ(window.CountLabel(), "(" + std::to_string(kept) + " kpl)");
  EXPECT_EQ(run.Score(best.front()), expected.front().first);
  EXPECT_EQ(run.ScoreText(best.front()), "Pisteet: " + std::to_string(expected.front().first));
}

INSTANTIATE_TEST_SUITE_P(Orders, BestFirstTest,
                         ::testing::Values(OrderCase{"AllRows", false, true, 0},
                                           OrderCase{"Limited", false, true, 7},
                                           OrderCase{"EveryOrdering", true, true, 9},
                                           OrderCase{"WithoutTable", false, false, 5},
                                           OrderCase{"LimitOfOne", true, false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Many rows against a small limit, so that most rows meet a full keeper and
// go by on their words' bounds alone: the words are the runs of the source's
// letters, of every length up to 21 (past the 16 bytes a word's key holds),
// with commonness of many levels and classes, some missing, so that scores
// tie often.
struct ManyRowsCase {
  const char* name;
  bool toista;
  std::int32_t limit;
  std::vector<std::string> pinned;
  bool grammar = false;  // a grammar table too: the words' fit counts
};
void PrintTo(const ManyRowsCase& c, std::ostream* os) {
  *os << c.name;
}

class BestFirstManyRowsTest : public SteeringTest, public ::testing::WithParamInterface<ManyRowsCase> {};

TEST_P(BestFirstManyRowsTest, IsTheFoundOrderSortedByScore) {
  const ManyRowsCase& c = GetParam();
  const std::string source = "abcdefghijklmnopqrstu";
  std::string words;
  std::string lines;
  std::string grammar;
  const char classes[] = {'n', 'a', 'v', 'p', 'e', 'x', 'c', 'f'};
  // Readings of every kind the fit looks at (a word without one is a name or unknown).
  const char* const readings[] = {"n.nom.sg",
                                  "n.gen.sg",
                                  "n.par.sg",
                                  "a.nom.sg",
                                  "a.nom.pl",
                                  "n.nom.pl",
                                  "v.ind.prs.3s",
                                  "v.ind.prs.3p",
                                  "k.ind.prs.3s",
                                  "v.imp.prs.2s.cng",
                                  "s",
                                  "r",
                                  "u.nom.sg",
                                  "a.sti",
                                  "v.inf1",
                                  "p.nom.sg",
                                  "n.nom.sg+han",
                                  "c",
                                  "a.gen.sg n.gen.sg"};
  std::uint32_t seed = 12345;
  for (std::size_t from = 0; from < source.size(); ++from) {
    for (std::size_t to = from + 1; to <= source.size(); ++to) {
      const std::string word = source.substr(from, to - from);
      words += word + "\r\n";
      seed = seed * 1103515245u + 12345u;
      if ((seed >> 24) % 8 != 0) grammar += word + "\t" + readings[(seed >> 4) % 19] + "\r\n";
      if ((seed >> 16) % 5 == 0) continue;  // in no list: a rare word
      lines += word + "\t" + std::to_string((seed >> 8) % 16) + "\t" + std::to_string((seed >> 12) % 16) +
               "\t" + classes[(seed >> 20) % 8] + "\r\n";
    }
  }
  engine.LoadDictionaryFromBytes(words);
  CommonnessTable table;
  table.LoadFromBytes(lines);
  if (c.grammar) table.GrammarFromBytes(grammar);
  SetSource("abcdefghij klmnopqrstu");
  Limits(1, 21, 1, 4);
  request.KeepOrderings = c.toista;
  run.SetCommonness(&table);
  Steer(c.pinned, {});
  request.ResultLimit = 0;
  const std::vector<std::string> found = Rows();
  ASSERT_GT(found.size(), 20u * static_cast<std::size_t>(c.limit));

  const LineScorer scorer("abcdefghij klmnopqrstu", &table);
  std::vector<std::pair<std::int32_t, std::string>> expected;
  for (const std::string& row : found) {
    expected.emplace_back(scorer.Line(row, !c.toista, c.pinned.size()),
                          c.toista ? row : OrderWords(row, scorer, c.pinned.size()));
  }
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> best;
  const std::size_t kept = c.limit == 0 ? expected.size() : static_cast<std::size_t>(c.limit);
  for (std::size_t i = 0; i < kept; ++i) best.push_back(expected[i].second);

  request.Order = ResultOrder::Best;
  request.ResultLimit = c.limit;
  EXPECT_THAT(Rows(), ElementsAreArray(best));
  EXPECT_EQ(run.VisitedCount(), static_cast<std::int64_t>(found.size()));
  // The rows' texts made on one thread or on several: the same rows.
  request.Threads = 1;
  EXPECT_THAT(Rows(), ElementsAreArray(best));
  request.Threads = 3;
  EXPECT_THAT(Rows(), ElementsAreArray(best));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, BestFirstManyRowsTest,
    ::testing::Values(
        ManyRowsCase{"One", false, 1, {}}, ManyRowsCase{"Seven", false, 7, {}},
        ManyRowsCase{"EveryOrdering", true, 100, {}}, ManyRowsCase{"EveryOrderingFew", true, 3, {}},
        ManyRowsCase{"Pinned", false, 3, {"ut"}}, ManyRowsCase{"PinnedEveryOrdering", true, 20, {"u"}},
        ManyRowsCase{"AllRows", false, 0, {}}, ManyRowsCase{"AllRowsEveryOrdering", true, 0, {}},
        ManyRowsCase{"AllRowsPinned", false, 0, {"ut", "a"}}, ManyRowsCase{"Fit", false, 7, {}, true},
        ManyRowsCase{"FitEveryOrdering", true, 20, {}, true},
        ManyRowsCase{"FitPinned", false, 5, {"ut"}, true}, ManyRowsCase{"FitAllRows", false, 0, {}, true},
        ManyRowsCase{"FitAllRowsEveryOrdering", true, 0, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Every row kept, rows of up to 18 words that share up to 17 with the row
// before them: as many words as a row may have, kept and given back whole.
TEST_F(SteeringTest, BestFirstKeepsRowsOfManyWords) {
  const std::string source = "abcdefghijklmnopqr";
  std::string words = "ab\r\ncd\r\npq\r\nqr\r\nabc\r\n";
  for (char c : source) words += std::string(1, c) + "\r\n";
  engine.LoadDictionaryFromBytes(words);
  SetSource(source);
  Limits(1, 3, 1, 18);
  request.ResultLimit = 0;
  const std::vector<std::string> found = Rows();
  ASSERT_GT(found.size(), 10u);
  const LineScorer scorer(source, nullptr);
  std::vector<std::pair<std::int32_t, std::string>> expected;
  for (const std::string& row : found) expected.emplace_back(scorer.Line(row), OrderWords(row, scorer));
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> best;
  for (const auto& e : expected) best.push_back(e.second);
  request.Order = ResultOrder::Best;
  EXPECT_THAT(Rows(), ElementsAreArray(best));
  EXPECT_THAT(best, ::testing::Contains(std::string("a b c d e f g h i j k l m n o p q r")));
}

TEST_F(SteeringTest, CancelledBestFirstRunShowsTheBestFound) {
  // Single letters: 7! rows of 7 words when every ordering is kept.
  std::string bytes;
  for (char c = 'a'; c <= 'g'; ++c) bytes += std::string(1, c) + "\r\n";
  engine.LoadDictionaryFromBytes(bytes);
  SetSource("abcdefg");
  Limits(1, 1, 1, 7);
  request.KeepOrderings = true;
  request.Order = ResultOrder::Best;
  request.ResultLimit = 100;
  window.SetPumpHook([&] {
    if (run.IsRunning() && window.Rows().size() >= 100) run.Cancel();
  });
  EXPECT_EQ(run.Start(request).End, RunEnd::Cancelled);
  EXPECT_GE(run.VisitedCount(), 100);
  EXPECT_LT(run.VisitedCount(), 5040);
  EXPECT_EQ(run.ResultCount(), 100);
  EXPECT_EQ(window.Rows().size(), 100u);
  EXPECT_EQ(luodut, 100);
}

TEST_F(SteeringTest, CountAllCountsBeyondTheLimitAndLeavesOutExcludedWords) {
  Limits(1, 4, 1, 4);
  request.ResultLimit = 0;
  const std::int64_t all = static_cast<std::int64_t>(Rows().size());
  EXPECT_FALSE(run.Total().has_value()) << "counted only when asked";

  request.CountAll = true;
  request.ResultLimit = 2;
  Rows();
  ASSERT_TRUE(run.Total().has_value());
  EXPECT_EQ(run.Total()->Count, static_cast<std::uint64_t>(all));
  EXPECT_FALSE(run.Total()->Saturated);
  EXPECT_EQ(run.ResultCount(), 2);
  // No limit, the limit at the rows and above them: the search's own end
  // (its rows are all) or a count, the same total.
  for (const std::int64_t limit : {std::int64_t{0}, all, all + 1}) {
    request.ResultLimit = static_cast<std::int32_t>(limit);
    Rows();
    ASSERT_TRUE(run.Total().has_value()) << limit;
    EXPECT_EQ(run.Total()->Count, static_cast<std::uint64_t>(all)) << limit;
  }

  Steer({"c"}, {"ab"});
  request.ResultLimit = 0;
  const auto rows = Rows();
  ASSERT_TRUE(run.Total().has_value());
  EXPECT_EQ(run.Total()->Count, rows.size());
  EXPECT_EQ(TotalCountText({18446744073709551615u, true}), ">=18446744073709551615");
  EXPECT_EQ(TotalCountText({42, false}), "42");
}

// A count of all stopped in a pump (cancel) ends the run as a stopped search,
// with no total.
TEST_F(SteeringTest, CountAllStoppedEndsAsCancelled) {
  engine.LoadDictionaryFromBytes(
      test::DictionaryBytes({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}));
  SetSource("abcdefghijkl");
  Limits(1, 12, 1, 12);
  request.KeepOrderings = true;  // 12! rows
  request.ResultLimit = 1;
  request.CountAll = true;
  window.SetPumpHook([&] {
    // (once the row is there: the list's one empty row is not)
    if (run.IsRunning() && !window.Rows().empty() && !window.Rows()[0].empty()) run.Cancel();
  });
  EXPECT_EQ(run.Start(request).End, RunEnd::Cancelled);
  EXPECT_FALSE(run.Total().has_value());
  EXPECT_EQ(run.ResultCount(), 1);
}

// A value other than 0 and 1, negative ones included, falls back to the found order.
TEST(ResultOrderSetting, ZeroAndOneAndAnythingElse) {
  EXPECT_EQ(ResultOrderFromSetting(0), ResultOrder::Found);
  EXPECT_EQ(ResultOrderFromSetting(1), ResultOrder::Best);
  EXPECT_EQ(ResultOrderFromSetting(2), ResultOrder::Found);
  EXPECT_EQ(ResultOrderFromSetting(-1), ResultOrder::Found);
  EXPECT_EQ(SettingFromResultOrder(ResultOrder::Best), 1);
  EXPECT_EQ(SettingFromResultOrder(ResultOrder::Found), 0);
}

// The table is looked for beside the dictionary, under its full name with .freq added. Both
// dictionaries hold the same words, so the side file alone makes the difference.
TEST(LoadDictionaryWithTable, ReadsTheSideFileWhenThere) {
  test::TempDir dir;
  dir.Write("oma.dic", test::DictionaryBytes({"talo", "vanha"}));
  dir.Write("suomi.dic", test::DictionaryBytes({"talo", "vanha"}));
  dir.Write("suomi.dic.freq", "talo\t10\t10\tn\r\n");
  HeadlessWindow window;
  Engine engine;
  CommonnessTable table;
  EXPECT_FALSE(LoadDictionary(engine, dir.Folder(), "suomi.dic", window, table).has_value());
  EXPECT_TRUE(table.Loaded());
  EXPECT_EQ(table.Find("talo").Form, 10);
  // A load without a side file must also empty the table filled by the load before, or lines would
  // be scored with another dictionary's commonness.
  EXPECT_FALSE(LoadDictionary(engine, dir.Folder(), "oma.dic", window, table).has_value());
  EXPECT_FALSE(table.Loaded()) << "a dictionary of one's own has no table";
  EXPECT_EQ(engine.WordCount(), 2);
}

// The start does not read the table: it is read when first asked for, so a
// table changed in between is the one used.
TEST(LoadDictionaryWithTable, ReadsTheSideFileWhenFirstAskedFor) {
  test::TempDir dir;
  dir.Write("suomi.dic", test::DictionaryBytes({"talo", "vanha"}));
  dir.Write("suomi.dic.freq", "talo\t10\t10\tn\r\n");
  HeadlessWindow window;
  Engine engine;
  CommonnessTable table;
  EXPECT_FALSE(LoadDictionary(engine, dir.Folder(), "suomi.dic", window, table).has_value());
  // Replaces 10 with 3 between the load and the first lookup; a table read during the load would
  // answer 10. The side file therefore has to stay in place after the load returns.
  dir.Write("suomi.dic.freq", "talo\t3\t3\tn\r\n");
  EXPECT_EQ(table.Find("talo").Form, 3);
}

// A side table that is no table: a pipe (which would hold the run for ever),
// a device that never ends (/dev/zero filled the memory), a folder, a file
// past the bound. The run goes on, ranking by the line's shape, and says once
// which table it could not read and why; the names list's table and the
// grammar table likewise.
struct SideTableCase {
  const char* name;
  const char* table;  // suomi.dic.freq or nimet.dic.freq
  void (*make)(const std::filesystem::path& at);
  const char* reason;
};
void PrintTo(const SideTableCase& c, std::ostream* os) {
  *os << c.name;
}
class SideTableNotAFile : public ::testing::TestWithParam<SideTableCase> {};

TEST_P(SideTableNotAFile, RunGoesOnWithoutItAndSaysWhy) {
  const SideTableCase& c = GetParam();
  test::TempDir dir;
  dir.Write("suomi.dic", test::DictionaryBytes({"talo", "vanha", "ja"}));
  dir.Write("nimet.dic", test::DictionaryBytes({"olavi"}));
  const std::string other = std::string(c.table) == "suomi.dic.freq" ? "nimet.dic.freq" : "suomi.dic.freq";
  dir.Write(other, "talo\t10\t10\tn\r\n");
  c.make(dir.Path() / c.table);
  HeadlessWindow window;
  Engine engine;
  CommonnessTable table;
  DictionaryExtras extras;
  extras.Commonness = &table;
  extras.NamesFolder = dir.Folder();
  ASSERT_FALSE(LoadDictionary(engine, dir.Folder(), "suomi.dic", window, extras).has_value());
  GenerationRun run{engine, window};
  run.SetCommonness(&table);
  Request request;
  request.Order = ResultOrder::Best;
  request.SourceText = "vanha talo";
  window.SetSourceText(request.SourceText);
  request.MaxWords = 3;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(run.Start(request).End, RunEnd::Done);
    EXPECT_EQ(run.ResultCount(), 1);
  }
  // The other table is read and used.
  EXPECT_EQ(table.Find("talo").Form, 10);
  const std::string what =
      std::string_view(c.table).ends_with(".gram") ? "Kielioppitaulukkoa " : "Yleisyystaulukkoa ";
  const std::string expected =
      what + c.table + " ei voitu lukea: " + c.reason + ". Rivit j\xE4rjestet\xE4\xE4n ilman sit\xE4.";
  EXPECT_THAT(window.Messages(),
              ElementsAre(HeadlessWindow::Message{HeadlessWindow::MessageKind::Plain, expected}));
}

INSTANTIATE_TEST_SUITE_P(
    Run, SideTableNotAFile,
    ::testing::Values(SideTableCase{"Fifo", "suomi.dic.freq",
                                    [](const std::filesystem::path& at) { ::mkfifo(at.c_str(), 0600); },
                                    "se ei ole tavallinen tiedosto"},
                      SideTableCase{"NamesTableFifo", "nimet.dic.freq",
                                    [](const std::filesystem::path& at) { ::mkfifo(at.c_str(), 0600); },
                                    "se ei ole tavallinen tiedosto"},
                      SideTableCase{"EndlessDevice", "suomi.dic.freq",
                                    [](const std::filesystem::path& at) {
                                      std::filesystem::create_symlink("/dev/zero", at);
                                    },
                                    "se ei ole tavallinen tiedosto"},
                      SideTableCase{
                          "Folder", "nimet.dic.freq",
                          [](const std::filesystem::path& at) { std::filesystem::create_directory(at); },
                          "se ei ole tavallinen tiedosto"},
                      SideTableCase{"PastTheBound", "suomi.dic.freq",
                                    [](const std::filesystem::path& at) {
                                      // Sparse: no disk is spent on it.
                                      std::ofstream(at, std::ios::binary) << "talo\t10\t10\tn\r\n";
                                      std::filesystem::resize_file(at, kMostCommonnessBytes + 1);
                                    },
                                    "se on suurempi kuin 128 Mt"},
                      SideTableCase{"GrammarTableFifo", "suomi.dic.gram",
                                    [](const std::filesystem::path& at) { ::mkfifo(at.c_str(), 0600); },
                                    "se ei ole tavallinen tiedosto"},
                      SideTableCase{"GrammarTablePastTheBound", "suomi.dic.gram",
                                    [](const std::filesystem::path& at) {
                                      std::ofstream(at, std::ios::binary) << "talo\tn.nom.sg\r\n";
                                      std::filesystem::resize_file(at, kMostGrammarBytes + 1);
                                    },
                                    "se on suurempi kuin 128 Mt"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl
