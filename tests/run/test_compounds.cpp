// Compounds in a whole run: the first-parts file's reader, and a run with
// compounds on against a run over a dictionary that lists every joined form,
// with the limits, pinned and excluded words, the orderings, the result
// limit, the threads and the count of all.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "headless_window.h"
#include "run/first_parts.h"
#include "run/generation_run.h"
#include "run/rank.h"
#include "run/request.h"
#include "test_support.h"

namespace kl {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// --- the first-parts file ----------------------------------------------------

TEST(FirstPartsFile, KeepsTheLinesItUnderstandsInOrder) {
  FirstParts parts;
  parts.LoadFromBytes(
      "auto\t5\t5\tn\r\n"
      "iso\t6\t6\ta\r\n"
      "x\t3\t3\tn\r\n"        // one letter: no part
      "kahvi\t16\t5\tn\r\n"   // a level past 15
      "kala\t4\t\tn\r\n"      // a field missing
      "kuppi\t2\t5\tnn\r\n"   // a class of two letters
      "talo\t3\t7\tn\tx\r\n"  // a fifth field
      "auto\t1\t1\tn\r\n"     // the same part again
      "ulko\t0\t9\tn\n"       // a line ended by LF alone
      "pika\t2\t3\ta");       // and the last one by nothing
  EXPECT_THAT(parts.Parts(), ElementsAre("auto", "iso", "ulko", "pika"));
  ASSERT_TRUE(parts.Find("auto").has_value());
  EXPECT_EQ(parts.Find("auto")->Form, 5);
  EXPECT_EQ(parts.Find("iso")->Class, 'a');
  EXPECT_EQ(parts.Find("ulko")->Base, 9);
  EXPECT_FALSE(parts.Find("kahvi").has_value());
  EXPECT_THAT(parts.TakeProblems(), IsEmpty());
}

struct UnusableCase {
  const char* name;
  const char* reason;  // in the message
};
void PrintTo(const UnusableCase& c, std::ostream* os) {
  *os << c.name;
}
class UnusableFirstParts : public ::testing::TestWithParam<UnusableCase> {};

// A file that is missing or no regular file is named in one message; the
// list is empty, and asking again says nothing more.
TEST_P(UnusableFirstParts, IsToldOnceAndGivesNoParts) {
  const UnusableCase& c = GetParam();
  test::TempDir dir;
  const std::string path = (dir.Path() / "oma.dic.alku").string();
  if (std::string(c.name) == "Folder") std::filesystem::create_directory(path);
  FirstParts parts;
  parts.LoadLater(path, "oma.dic.alku");
  EXPECT_THAT(parts.Parts(), IsEmpty());
  const std::vector<std::string> problems = parts.TakeProblems();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], std::string("Yhdyssanojen alkuosien luetteloa oma.dic.alku ei voitu lukea: ") +
                             c.reason + ". Anagrammit luodaan ilman yhdyssanoja.");
  EXPECT_THAT(parts.Parts(), IsEmpty());
  EXPECT_THAT(parts.TakeProblems(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Files, UnusableFirstParts,
                         ::testing::Values(UnusableCase{"Missing", "tiedostoa ei ole"},
                                           UnusableCase{"Folder", "se ei ole tavallinen tiedosto"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A read that fails on a file already open says the system's error, not
// that the file is missing.
TEST(FirstPartsFile, AFailedReadSaysItsError) {
  EXPECT_EQ(FirstPartsProblemMessage("oma.dic.alku", InputFile{}, EIO),
            std::string("Yhdyssanojen alkuosien luetteloa oma.dic.alku ei voitu lukea: ") +
                std::strerror(EIO) + ". Anagrammit luodaan ilman yhdyssanoja.");
}

TEST(FirstPartsFile, ADeviceIsNotRead) {
  if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
  FirstParts parts;
  EXPECT_FALSE(parts.Load("/dev/zero"));
  EXPECT_THAT(parts.Parts(), IsEmpty());
  EXPECT_THAT(parts.TakeProblems(),
              ElementsAre("Yhdyssanojen alkuosien luetteloa /dev/zero ei voitu lukea: se ei ole tavallinen "
                          "tiedosto. Anagrammit luodaan ilman yhdyssanoja."));
}

// --- a run with compounds against the joined dictionary ----------------------

const std::vector<std::string> kWords = {
    "ja",        "kahvi",      "kuppi", "pahvi", "pikku", "vippi", "hakku", "hukka", "kuppa", "vihki",
    "auto",      "talli",      "ovi",   "ulko",  "kissa", "talo",  "kala",  "sika",  "ilta",  "lehti",
    "iltalehti", "kahvikuppi", "ilkka", "tali",  "lato",  "tuli",  "alho",  "kuu"};
const std::vector<std::string> kParts = {"kahvi", "pahvi", "auto", "ulko", "ilta",
                                         "kala",  "talo",  "kuu",  "ja"};

std::string Lines(const std::vector<std::string>& words) {
  std::string bytes;
  for (const std::string& w : words) bytes += w + "\r\n";
  return bytes;
}

// What a dictionary that held every compound would list: its words, then
// each first part joined to each word, a form already there left out.
std::vector<std::string> JoinedWords() {
  std::vector<std::string> all = kWords;
  std::set<std::string> there(kWords.begin(), kWords.end());
  for (const std::string& part : kParts)
    for (const std::string& word : kWords)
      if (there.insert(part + word).second) all.push_back(part + word);
  return all;
}

struct CompoundCase {
  const char* name;
  std::string source;
  int minLength = 2, maxLength = 12, minWords = 1, maxWords = 2;
  bool keepOrderings = false;
  std::int32_t limit = kResultLimit;
  std::int32_t threads = 1;
  std::vector<std::string> pinned, excluded;
  bool countAll = false;
};
void PrintTo(const CompoundCase& c, std::ostream* os) {
  *os << c.name;
}

struct Ran {
  std::vector<std::string> rows;
  std::int64_t count = 0;
  std::int32_t candidates = 0;
  std::optional<AnagramTotal> total;
  bool compoundsUsed = false;
};

Ran RunOver(const std::string& dictionary, const FirstParts* parts, const CompoundCase& c) {
  Engine engine;
  engine.LoadDictionaryFromBytes(dictionary);
  Request request;
  request.SourceText = c.source;
  request.MinWordLength = c.minLength;
  request.MaxWordLength = c.maxLength;
  request.MinWords = c.minWords;
  request.MaxWords = c.maxWords;
  request.KeepOrderings = c.keepOrderings;
  request.Compounds = parts != nullptr;
  request.ResultLimit = c.limit;
  request.Threads = c.threads;
  request.Steering.Set(c.pinned, c.excluded);
  request.CountAll = c.countAll;
  HeadlessWindow window;
  window.SetSourceText(c.source);
  GenerationRun run(engine, window);
  run.SetFirstParts(parts);
  EXPECT_EQ(run.Start(request).End, RunEnd::Done);
  return {window.Rows(), run.AnagramCount(), run.CandidateCount(), run.Total(), run.CompoundsUsed()};
}

class CompoundRun : public ::testing::TestWithParam<CompoundCase> {};

TEST_P(CompoundRun, MatchesTheJoinedDictionary) {
  const CompoundCase& c = GetParam();
  FirstParts parts;
  parts.LoadFromBytes([] {
    std::string bytes;
    for (const std::string& p : kParts) bytes += p + "\t3\t5\tn\r\n";
    return bytes;
  }());
  const Ran compounds = RunOver(Lines(kWords), &parts, c);
  const Ran joined = RunOver(Lines(JoinedWords()), nullptr, c);
  EXPECT_TRUE(compounds.compoundsUsed);
  EXPECT_FALSE(joined.compoundsUsed);
  EXPECT_EQ(compounds.rows, joined.rows);
  EXPECT_EQ(compounds.count, joined.count);
  EXPECT_EQ(compounds.candidates, joined.candidates);
  ASSERT_EQ(compounds.total.has_value(), joined.total.has_value());
  if (compounds.total) {
    EXPECT_EQ(compounds.total->Count, joined.total->Count);
  }
  EXPECT_GT(compounds.count, 0);
}

CompoundCase Case(const char* name, std::string source, void (*change)(CompoundCase&) = nullptr) {
  CompoundCase c;
  c.name = name;
  c.source = std::move(source);
  if (change) change(c);
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompoundRun,
    ::testing::Values(
        Case("OneWord", "kahvikuppi", [](CompoundCase& c) { c.maxWords = 1; }),
        Case("TwoWords", "kahvikuppi"),
        Case("ThreeWordsOfTwoSources", "autotalli iltalehti", [](CompoundCase& c) { c.maxWords = 3; }),
        Case("FourWords", "autotalli kahvikuppi", [](CompoundCase& c) { c.maxWords = 4; }),
        Case("ShortestWordLong", "kahvikuppi pahvipikku", [](CompoundCase& c) { c.minLength = 6; }),
        Case("LongestWordShort", "kahvikuppi pahvi",
             [](CompoundCase& c) {
               c.maxLength = 8;
               c.maxWords = 3;
             }),
        Case("FewestWordsTwo", "kahvikuppi", [](CompoundCase& c) { c.minWords = 2; }),
        Case("OrderingsKept", "autotalli kahvi",
             [](CompoundCase& c) {
               c.keepOrderings = true;
               c.maxWords = 3;
             }),
        Case("ResultLimit", "autotalli kahvikuppi",
             [](CompoundCase& c) {
               c.maxWords = 3;
               c.limit = 5;
             }),
        Case("NoResultLimit", "autotalli kahvikuppi",
             [](CompoundCase& c) {
               c.maxWords = 3;
               c.limit = 0;
             }),
        Case("ThreeThreads", "autotalli kahvikuppi iltalehti",
             [](CompoundCase& c) {
               c.maxWords = 4;
               c.threads = 3;
               c.limit = 0;
             }),
        Case("PinnedWord", "autotalli kahvikuppi",
             [](CompoundCase& c) {
               c.maxWords = 3;
               c.pinned = {"kuppi"};
             }),
        Case("PinnedCompound", "autotalli kahvikuppi",
             [](CompoundCase& c) {
               c.maxWords = 3;
               c.pinned = {"autotalli"};
             }),
        Case("ExcludedWordAndCompound", "autotalli kahvikuppi",
             [](CompoundCase& c) {
               c.maxWords = 3;
               c.excluded = {"kuppi", "kahvipikku"};
             }),
        Case("CountOfAll", "autotalli kahvikuppi",
             [](CompoundCase& c) {
               c.maxWords = 4;
               c.countAll = true;
               c.limit = 3;
             }),
        Case("CountOfAllOnThreads", "autotalli kahvikuppi iltalehti",
             [](CompoundCase& c) {
               c.maxWords = 4;
               c.countAll = true;
               c.threads = 3;
             })),
    [](const auto& info) { return std::string(info.param.name); });

// A compound that is a word of the dictionary is that word, listed once;
// each part is at least two letters.
TEST(CompoundCandidates, AJoinedFormOnceAndPartsOfTwoLetters) {
  Engine engine;
  engine.LoadDictionaryFromBytes(Lines({"kahvi", "kuppi", "kahvikuppi", "a", "uppi", "kahvik"}));
  engine.SelectCandidates("kahvikuppi", 1, 12);
  const std::int32_t words = engine.CandidateCount();
  engine.AddCompounds({"kahvi", "k", "kahvik", "kahvi"}, 1, 12);
  std::vector<std::string> compounds;
  for (std::int32_t i = words; i < engine.CandidateCount(); ++i) {
    compounds.emplace_back(engine.CandidateWord(i));
    EXPECT_GT(engine.CandidateFirstPartLength(i), 0);
  }
  // kahvi+kuppi is a word already, kahvik+uppi the same form, k is too short,
  // kahvi given twice makes nothing new: only kahvi+uppi is a new word.
  EXPECT_THAT(compounds, ElementsAre("kahviuppi"));
  for (std::int32_t i = 0; i < words; ++i) EXPECT_EQ(engine.CandidateFirstPartLength(i), 0);
}

// Not asked for, compounds are not made and the first parts not even read.
TEST(CompoundRunOff, SettingOffMakesNoCompounds) {
  test::TempDir dir;
  FirstParts parts;
  parts.LoadLater((dir.Path() / "missing.alku").string());
  Engine engine;
  engine.LoadDictionaryFromBytes(Lines(kWords));
  Request request;
  request.SourceText = "kahvikuppi";
  HeadlessWindow window;
  window.SetSourceText(request.SourceText);
  GenerationRun run(engine, window);
  run.SetFirstParts(&parts);
  run.Start(request);
  EXPECT_FALSE(run.CompoundsUsed());
  EXPECT_THAT(window.Messages(), IsEmpty());
  EXPECT_THAT(window.Rows(), ::testing::Not(::testing::Contains("kahvipikku")));
}

// --- the score of a compound ------------------------------------------------

// Both parts earn, the last most; odd parts and words of the source sink it.
TEST(CompoundScore, FromBothPartsTheLastMost) {
  CommonnessTable table;
  table.LoadFromBytes(
      "kahvi\t8\t8\tn\r\n"
      "kuppi\t8\t8\tn\r\n"
      "laulaa\t8\t8\tv\r\n"
      "pannu\t2\t2\tn\r\n");
  const LineScorer scorer("talo", &table);
  const FirstPart common{8, 8, 'n'}, rare{0, 0, 'n'};
  const std::int32_t kahvikuppi = scorer.Compound("kahvikuppi", 5, &common).Value;
  // A rarer first part, a rarer last part, a verb last, a first part of no known line.
  EXPECT_GT(kahvikuppi, scorer.Compound("kahvikuppi", 5, &rare).Value);
  EXPECT_GT(kahvikuppi, scorer.Compound("kahvipannu", 5, &common).Value);
  EXPECT_GT(scorer.Compound("kahvipannu", 5, &rare).Value, scorer.Compound("kahvilaulaa", 5, &common).Value);
  EXPECT_GT(kahvikuppi, scorer.Compound("kahvikuppi", 5, nullptr).Value);
  // The last part counts more than the first: a rare first part costs less than a rare last one.
  EXPECT_GT(scorer.Compound("pannukuppi", 5, &rare).Value, scorer.Compound("kahvipannu", 5, &common).Value);
  // A word of the source as a part sinks the compound.
  const LineScorer withSource("kahvi talo", &table);
  EXPECT_LT(withSource.Compound("kahvikuppi", 5, &common).Value, kahvikuppi - 100);
}

}  // namespace
}  // namespace kl
