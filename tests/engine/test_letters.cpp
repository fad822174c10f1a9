/*
 * Checks the rule that a word fits when the pool holds each of its bytes at least as often as the
 * word does, and the candidate selection built on that rule. The same rule is tried through a
 * one-off function, a reusable pool object and a letter mask, first with fixed cases and then with
 * random strings. The selection tests go through an engine: load a dictionary, select for a source
 * word and a length range, then read the candidates back by index.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/letters.h"

namespace kl {
namespace {

struct FitCase {
  const char* name;
  std::string pool;
  std::string word;
  bool fits;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages instead of the struct's raw bytes.
void PrintTo(const FitCase& c, std::ostream* os) {
  *os << c.name;
}

class LetterTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(LetterTest, Fits) {
  const FitCase& c = GetParam();
  EXPECT_EQ(FitsInLetters(c.pool, c.word), c.fits);
}

// Selection tests word after word against one pool: a test that fails part
// way must leave the pool as it found it.
TEST(LetterTest, PoolIsTheSameAfterEachTest) {
  LetterPool pool("kissa");
  // The second round repeats the words on the same pool, so letters lost to any of them, the last
  // included, show up as a wrong answer.
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(pool.Fits("kissat"));
    EXPECT_FALSE(pool.Fits("sissi"));
    EXPECT_TRUE(pool.Fits("sika"));
    EXPECT_FALSE(pool.Fits("kuu"));
    EXPECT_TRUE(pool.Fits("kassi"));
  }
}

// The letter mask only ever passes over words that do not fit.
TEST(LetterTest, MaskNeverRejectsAWordThatFits) {
  std::mt19937 random(5);
  // The zero byte is added as a char because a string built from a literal ends at its first zero.
  const std::string alphabet = std::string("aksiz-'\xE4\xF6\xE5\xC4") + '\0' + "1\x80\xFF";
  int fitting = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    std::string pool;
    std::string word;
    // The length is drawn once, 0 to 7 here and 0 to 3 for the word, so empty strings are tried
    // too.
    for (auto n = random() % 8; n > 0; --n) pool += alphabet[random() % alphabet.size()];
    for (auto n = random() % 4; n > 0; --n) word += alphabet[random() % alphabet.size()];
    if (!FitsInLetters(pool, word)) continue;
    ++fitting;
    ASSERT_EQ(LetterMask(word) & ~LetterMask(pool), 0u) << "pool " << pool << ", word " << word;
  }
  // Trials that do not fit are skipped, so without this minimum the loop could pass having checked
  // almost nothing.
  EXPECT_GT(fitting, 1000);
}

INSTANTIATE_TEST_SUITE_P(Engine, LetterTest,
                         ::testing::Values(FitCase{"SikaFromKissa", "kissa", "sika", true},
                                           FitCase{"KassiUsesAllOfKissa", "kissa", "kassi", true},
                                           FitCase{"KissaNeedsTwoS", "kisa", "kissa", false},
                                           FitCase{"RepeatedLetters", "abba", "baab", true},
                                           FitCase{"CaseMatters", "a", "A", false},
                                           FitCase{"EmptyWordFits", "abc", "", true},
                                           FitCase{"LongerThanPool", "ab", "abc", false},
                                           FitCase{"AnyByteIsALetter", "a-1\xE4", "\xE4-", true},
                                           FitCase{"HighBytesDiffer", "\xE4", "\xC4", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SelectionCase {
  const char* name;
  std::int32_t minLength;
  std::int32_t maxLength;
  std::vector<std::string> words;
};

void PrintTo(const SelectionCase& c, std::ostream* os) {
  *os << c.name;
}

class Selection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(Selection, KeepsFittingWordsOfAllowedLengthInOrder) {
  const SelectionCase& c = GetParam();
  Engine engine;
  engine.LoadDictionaryFromBytes("sika\rkissa\rkas\rsa\rkuu\ra\r");
  EXPECT_EQ(engine.SelectCandidates("kissa", c.minLength, c.maxLength),
            static_cast<std::int32_t>(c.words.size()));
  std::vector<std::string> words;
  for (std::int32_t i = 0; i < engine.CandidateCount(); ++i) words.emplace_back(engine.CandidateWord(i));
  EXPECT_EQ(words, c.words);
  // Selecting leaves the dictionary whole: "kuu", which never fits "kissa", is still counted.
  EXPECT_EQ(engine.WordCount(), 6);
}

INSTANTIATE_TEST_SUITE_P(Engine, Selection,
                         ::testing::Values(SelectionCase{"TwoToFour", 2, 4, {"sika", "kas", "sa"}},
                                           SelectionCase{
                                               "OneToFive", 1, 5, {"sika", "kissa", "kas", "sa", "a"}},
                                           SelectionCase{"MinAboveMax", 4, 3, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain test may share the fixture's name, as the parameterized suite is registered as
// "Engine/Selection".
TEST(Selection, EmptyDictionaryOrNoFittingWord) {
  Engine engine;
  EXPECT_EQ(engine.SelectCandidates("kissa", 1, 36), 0);
  engine.LoadDictionaryFromBytes("kuu\rtalo\r");
  EXPECT_EQ(engine.SelectCandidates("kissa", 1, 36), 0);
  engine.LoadDictionaryFromBytes("kissa\rkissa\r");
  EXPECT_EQ(engine.SelectCandidates("kissa", 1, 36), 2);  // a word twice is a candidate twice
  // Two candidates are held at this point, so the zero below comes from the release.
  engine.ReleaseRunLists();
  EXPECT_EQ(engine.CandidateCount(), 0);
}

}  // namespace
}  // namespace kl
