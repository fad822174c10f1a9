// How the words of a line fit together: each rule of the ranking on a tiny
// dictionary with its commonness and grammar tables (a line that keeps a rule
// beats one that breaks it, the words being as common), the order in which a
// word set is shown, the fit's bound against the fit itself, compounds and
// names, and a best-first run that shows a name capitalised.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "headless_window.h"
#include "run/generation_run.h"
#include "run/rank.h"
#include "test_support.h"

namespace kl {
namespace {

using ::testing::ElementsAre;

// Words compared with each other have the same commonness, so that only
// their fit tells them apart.
const char* const kFreq =
    "ala\t7\t7\tn\r\n"
    "alla\t9\t9\tr\r\n"
    "ei\t14\t14\tk\r\n"
    "iso\t9\t9\ta\r\n"
    "isot\t9\t9\ta\r\n"
    "ja\t15\t15\tc\r\n"
    "juoksee\t7\t7\tv\r\n"
    "juoksevat\t7\t7\tv\r\n"
    "kaksi\t10\t10\tu\r\n"
    "kalaa\t8\t8\tn\r\n"
    "kalat\t8\t8\tn\r\n"
    "kissa\t9\t9\tn\r\n"
    "kissaa\t9\t9\tn\r\n"
    "koira\t9\t9\tn\r\n"
    "nyt\t9\t9\ts\r\n"
    "on\t15\t15\tv\r\n"
    "sy\xF6\t8\t8\tv\r\n"
    "talo\t9\t9\tn\r\n"
    "talohan\t9\t9\tn\r\n"
    "talon\t9\t9\tn\r\n"
    "talot\t9\t9\tn\r\n"
    "tule\t7\t7\tv\r\n"
    "vartalo\t6\t6\tn\r\n";

const char* const kGram =
    "ala\tn.nom.sg\r\n"
    "alavartalo\tn.nom.sg\r\n"
    "alla\tr.ade.sg\r\n"
    "ei\tk.ind.prs.3s\r\n"
    "iso\ta.nom.sg\r\n"
    "isot\ta.nom.pl\r\n"
    "ja\tc\r\n"
    "juoksee\tv.ind.prs.3s\r\n"
    "juoksevat\tv.ind.prs.3p\r\n"
    "kaksi\tu.nom.sg\r\n"
    "kalaa\tn.par.sg\r\n"
    "kalat\tn.nom.pl\r\n"
    "kissa\tn.nom.sg\r\n"
    "kissaa\tn.par.sg\r\n"
    "koira\tn.nom.sg\r\n"
    "nyt\ts\r\n"
    "on\tv.ind.prs.3s\r\n"
    "sy\xF6\tv.ind.prs.3s\r\n"
    "talo\tn.nom.sg\r\n"
    "talohan\tn.nom.sg+han\r\n"
    "talon\tn.gen.sg\r\n"
    "talot\tn.nom.pl\r\n"
    "tule\tv.imp.prs.2s.cng\r\n"
    "vartalo\tn.nom.sg\r\n";

// The names list's table: a common first name, a rare one, a surname.
const char* const kNames =
    "liisa\t11\t11\tf\r\n"
    "vu\t4\t4\tf\r\n"
    "virtanen\t14\t14\tg\r\n";

class FitTest : public ::testing::Test {
protected:
  void SetUp() override {
    names = dir.Write("nimet.dic.freq", kNames);
    table.LoadFromBytes(kFreq);
    table.AlsoLater(names);
    table.GrammarFromBytes(kGram);
  }
  std::int32_t Score(std::string_view line, bool reorder = true) const {
    return ScoreLine(line, "", &table, reorder);
  }
  test::TempDir dir;
  std::string names;
  CommonnessTable table;
};

struct FitCase {
  const char* name;
  const char* better;
  const char* worse;
};
void PrintTo(const FitCase& c, std::ostream* os) {
  *os << c.name << ": " << c.better << " > " << c.worse;
}

class FitRules : public FitTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitRules, RanksTheLineThatKeepsTheRuleHigher) {
  const FitCase& c = GetParam();
  EXPECT_GT(Score(c.better), Score(c.worse));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FitRules,
    ::testing::Values(FitCase{"AdjectiveAndNounInTheSameCaseAndNumber", "iso talo", "isot talo"},
                      FitCase{"GenitiveAndNoun", "talon kissa", "talot kissa"},
                      FitCase{"GenitiveAndPostposition", "talon alla", "talot alla"},
                      FitCase{"SubjectAndVerbOfTheSamePerson", "kissa juoksee", "kissa juoksevat"},
                      FitCase{"PluralSubjectAndPluralVerb", "talot juoksevat", "talot juoksee"},
                      FitCase{"VerbAndPartitiveObject", "sy\xF6 kalaa", "sy\xF6 kalat"},
                      FitCase{"NegationAndConnegative", "ei tule", "ei juoksee"},
                      FitCase{"AdverbAndVerb", "nyt juoksee", "nyt kissa"},
                      FitCase{"CopulaAndPredicative", "talo on iso", "talo on isot"},
                      FitCase{"NumeralAndPartitive", "kaksi kissaa", "kaksi kissa"},
                      FitCase{"CoordinatorBetweenTwoAlike", "talo ja kissa", "talot ja kissa"},
                      FitCase{"FunctionWordJoiningNothingLosesToAWord", "talo kissa", "talo ja"},
                      FitCase{"WordsThatJoinNothingLose", "iso talo", "kissa koira"},
                      FitCase{"NoClitic", "iso talo", "iso talohan"},
                      FitCase{"OneWordOfACommonCompound", "alavartalo", "vartalo ala"},
                      FitCase{"FirstNameAndSurname", "liisa virtanen", "liisa kissa"},
                      FitCase{"ARareNameBelowACommonWord", "koira juoksee", "vu juoksee"}),
    [](const auto& info) { return std::string(info.param.name); });

// A word set is shown in its best order, starting from the fixed order by
// class; words that join nothing keep that order.
struct ShownCase {
  const char* name;
  const char* line;
  const char* shown;
};
void PrintTo(const ShownCase& c, std::ostream* os) {
  *os << c.name;
}

class ShownOrder : public FitTest, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(ShownOrder, PutsTheWordsWhereTheyFit) {
  const ShownCase& c = GetParam();
  const LineScorer scorer("", &table);
  EXPECT_EQ(OrderWords(c.line, scorer), c.shown);
  // A word set scores the same in any order; as it is shown, its neighbours
  // fit at least as well as in the order given.
  EXPECT_EQ(Score(c.shown), Score(c.line));
  EXPECT_GE(Score(c.shown, false), Score(c.line, false));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ShownOrder,
    ::testing::Values(ShownCase{"AttributeFirst", "talo iso", "iso talo"},
                      ShownCase{"SubjectBeforeVerb", "juoksee kissa", "kissa juoksee"},
                      ShownCase{"GenitiveBeforePostposition", "alla talon", "talon alla"},
                      ShownCase{"CoordinatorBetween", "ja talo kissa", "talo ja kissa"},
                      ShownCase{"Sentence", "iso on talo", "talo on iso"},
                      ShownCase{"NothingJoinedKeepsItsOrder", "koira kissa", "koira kissa"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FitTest, CompoundTakesItsLastPartsCommonnessAndNamesTheirScale) {
  const LineScorer scorer("", &table);
  // Not in the commonness table itself: as common as vartalo.
  EXPECT_EQ(scorer.Word("alavartalo").Value, scorer.Word("vartalo").Value);
  EXPECT_EQ(scorer.Word("alavartalo").Value, 60);
  // A common name is a moderately common word; a rare one is below every common word.
  EXPECT_EQ(scorer.Word("liisa").Value, 50);
  EXPECT_LT(scorer.Word("vu").Value, 0);
  EXPECT_TRUE(scorer.Word("liisa").Name);
  EXPECT_FALSE(scorer.Word("kissa").Name);
  EXPECT_EQ(CapitalisedName("aada-maria"), "Aada-Maria");
  EXPECT_EQ(CapitalisedName("\xE4ij\xE4"), "\xC4ij\xE4");
  // Capitalised as shown, a line scores as in lower case.
  EXPECT_EQ(Score("Liisa juoksee"), Score("liisa juoksee"));
}

// The bound the best-first run passes most lines over by is never below the
// fit itself, for every line of up to four of these words in every order; a
// word set fits the same in every order, and the order it is shown in keeps
// the pinned words in front and fits at least as well as the order given.
TEST_F(FitTest, FitNeverExceedsItsBound) {
  const LineScorer scorer("", &table);
  const std::array<const char*, 11> words = {"iso",  "talo", "talon", "ja",    "juoksee", "ei",
                                             "tule", "on",   "nyt",   "liisa", "kaksi"};
  std::vector<WordScore> scores;
  for (const char* w : words) scores.push_back(scorer.Word(w));
  const std::size_t k = scores.size();
  for (std::size_t n = 1; n <= 4; ++n) {
    std::vector<std::size_t> at(n, 0);
    for (;;) {
      std::vector<const WordFit*> fits;
      std::int64_t reach = 0;
      for (std::size_t i : at) {
        fits.push_back(&scores[i].Fit);
        reach += scores[i].Fit.Reach;
      }
      for (std::size_t keep = 0; keep < n; ++keep) {
        const std::int32_t asGiven = LineFit(fits, keep, false);
        const std::int32_t ofSet = LineFit(fits, keep, true);
        ASSERT_LE(asGiven, LineScorer::FitBound(n, reach, fits[0]->Alone));
        ASSERT_LE(ofSet, LineScorer::FitBound(n, reach, fits[0]->Alone));
        std::vector<std::uint8_t> order(n);
        BestOrder(fits, keep, order.data());
        std::vector<const WordFit*> placed;
        for (std::uint8_t i : order) placed.push_back(fits[i]);
        ASSERT_GE(LineFit(placed, keep, false), asGiven);
        ASSERT_EQ(LineFit(placed, keep, true), ofSet);
        for (std::size_t i = 0; i < keep; ++i) ASSERT_EQ(order[i], i);
      }
      std::size_t i = 0;
      while (i < n && ++at[i] == k) at[i++] = 0;
      if (i == n) break;
    }
  }
}

// A best-first run with the names list shows its names capitalised; the
// found order shows them as before, in lower case.
TEST(FitRun, BestFirstShowsNamesCapitalisedAndInTheirPlace) {
  test::TempDir dir;
  dir.Write("suomi.dic", test::DictionaryBytes({"juoksee", "kissa"}));
  dir.Write("suomi.dic.freq", "juoksee\t7\t7\tv\r\nkissa\t9\t9\tn\r\n");
  dir.Write("suomi.dic.gram", "juoksee\tv.ind.prs.3s\r\nkissa\tn.nom.sg\r\n");
  dir.Write("nimet.dic", test::DictionaryBytes({"liisa"}));
  dir.Write("nimet.dic.freq", kNames);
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
  request.SourceText = "juoksee liisa";
  window.SetSourceText(request.SourceText);
  request.MaxWords = 2;
  ASSERT_EQ(run.Start(request).End, RunEnd::Done);
  EXPECT_THAT(window.Rows(), ElementsAre("juoksee liisa"));
  request.Order = ResultOrder::Best;
  ASSERT_EQ(run.Start(request).End, RunEnd::Done);
  EXPECT_THAT(window.Rows(), ElementsAre("Liisa juoksee"));
  EXPECT_EQ(run.Score("Liisa juoksee"), ScoreLine("liisa juoksee", "juoksee liisa", &table));
  EXPECT_THAT(window.Messages(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace kl
