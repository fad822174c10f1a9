/*
 * Checks the letter arithmetic under the search and the choice of candidates built on it. The
 * first cases take a word out of a pool of letters and look at what is left; the signature values
 * pin the number computed for a set of word numbers. The selection tests load a small dictionary,
 * choose the words that fit the given letters and length range, and compare both the words and
 * their dictionary numbers.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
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
  std::optional<std::string> rest;  // nullopt: does not fit
};

void PrintTo(const FitCase& c, std::ostream* os) {
  *os << c.name;
}

class LetterTest : public ::testing::TestWithParam<FitCase> {};

// The two functions must agree: RestLetters has a value exactly when FitsInLetters says yes. An
// empty rest still means a fit, with no letters over.
TEST_P(LetterTest, FitAndLettersLeft) {
  const FitCase& c = GetParam();
  EXPECT_EQ(FitsInLetters(c.pool, c.word), c.rest.has_value());
  EXPECT_EQ(RestLetters(c.pool, c.word), c.rest);
}

// Each letter of the word uses up one letter of the pool, the leftmost equal one. Taking "ab" from
// "abba" removes the first a and the first b and leaves "ba"; taking the last ones would leave
// "ab".
INSTANTIATE_TEST_SUITE_P(Engine, LetterTest,
                         ::testing::Values(FitCase{"SikaFromKissa", "kissa", "sika", "s"},
                                           FitCase{"KassiUsesAllOfKissa", "kissa", "kassi", ""},
                                           FitCase{"KissaNeedsTwoS", "kisa", "kissa", std::nullopt},
                                           FitCase{"LeftmostLettersTaken", "abba", "ab", "ba"},
                                           FitCase{"CaseMatters", "a", "A", std::nullopt},
                                           FitCase{"EmptyWordFits", "abc", "", "abc"},
                                           FitCase{"LongerThanPool", "ab", "abc", std::nullopt},
                                           FitCase{"AnyByteIsALetter", "a-1\xE4", "\xE4-", "a1"},
                                           FitCase{"HighBytesDiffer", "\xE4", "\xC4", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// The values split into the word count times 134217728 (2 to the 27th) and a remainder: 268435541
// is 2 * 134217728 + 85. Both orders of 7 and 3 give the same value, and 32 * 134217728 is exactly
// 2 to the 32nd, hence 0.
TEST(Signature, WorkedValues) {
  EXPECT_EQ(AnagramSignature(std::vector<std::int32_t>{12}), 134217788u);
  EXPECT_EQ(AnagramSignature(std::vector<std::int32_t>{7, 3}), 268435541u);
  EXPECT_EQ(AnagramSignature(std::vector<std::int32_t>{3, 7}), 268435541u);
  EXPECT_EQ(AnagramSignature(std::vector<std::int32_t>{10, 2, 7}), 402653464u);
  // Different word sets, one signature: why the signature is never the test.
  EXPECT_EQ(AnagramSignature(std::vector<std::int32_t>{2, 5}), 268435516u);
  EXPECT_EQ(AnagramSignature(std::vector<std::int32_t>{4, 4}), 268435516u);
  // 32 words: the count term wraps to 0.
  EXPECT_EQ(AnagramSignature(std::vector<std::int32_t>(32, 0)), 0u);
}

struct SelectionCase {
  const char* name;
  std::int32_t minLength;
  std::int32_t maxLength;
  std::vector<std::string> words;
  // Parallel to words: the 1-based place of each in the dictionary, not among the candidates.
  std::vector<std::int32_t> numbers;
};

void PrintTo(const SelectionCase& c, std::ostream* os) {
  *os << c.name;
}

class Selection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(Selection, KeepsFittingWordsOfAllowedLengthInOrder) {
  const SelectionCase& c = GetParam();
  Engine engine;
  // "kuu" can never be chosen, as "kissa" has no u, yet it holds number 5, so "a" is number 6.
  engine.LoadDictionaryFromBytes("sika\rkissa\rkas\rsa\rkuu\ra\r");
  EXPECT_EQ(engine.SelectCandidates("kissa", c.minLength, c.maxLength),
            static_cast<std::int32_t>(c.words.size()));
  std::vector<std::string> words;
  std::vector<std::int32_t> numbers;
  for (std::int32_t i = 0; i < engine.CandidateCount(); ++i) {
    words.emplace_back(engine.CandidateWord(i));
    numbers.push_back(engine.CandidateNumber(i));
  }
  EXPECT_EQ(words, c.words);
  EXPECT_EQ(numbers, c.numbers);
  // Selecting must not remove words from the dictionary itself.
  EXPECT_EQ(engine.WordCount(), 6);
}

// From 2 to 4 letters, "kissa" (5) and "a" (1) fall out and the others keep their numbers, leaving
// a gap at 2. A minimum above the maximum selects nothing.
INSTANTIATE_TEST_SUITE_P(
    Engine, Selection,
    ::testing::Values(SelectionCase{"TwoToFour", 2, 4, {"sika", "kas", "sa"}, {1, 3, 4}},
                      SelectionCase{"OneToFive", 1, 5, {"sika", "kissa", "kas", "sa", "a"}, {1, 2, 3, 4, 6}},
                      SelectionCase{"MinAboveMax", 4, 3, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Selection, EmptyDictionaryOrNoFittingWord) {
  Engine engine;
  EXPECT_EQ(engine.SelectCandidates("kissa", 1, 36), 0);
  engine.LoadDictionaryFromBytes("kuu\rtalo\r");
  EXPECT_EQ(engine.SelectCandidates("kissa", 1, 36), 0);
  // A word listed twice gives two candidates, each with its own number.
  engine.LoadDictionaryFromBytes("kissa\rkissa\r");
  EXPECT_EQ(engine.SelectCandidates("kissa", 1, 36), 2);
  EXPECT_EQ(engine.CandidateNumber(1), 2);
  engine.ReleaseRunLists();
  EXPECT_EQ(engine.CandidateCount(), 0);
}

}  // namespace
}  // namespace kl
