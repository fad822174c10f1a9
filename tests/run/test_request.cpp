// The steering words' rule (pinned or excluded, never both, the later choice
// winning, case-folded) and a run asked with a word chosen both ways.

#include "run/request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

// A choice: "+word" pins, "-word" excludes.
struct ChoiceCase {
  // Also becomes the test's name through the generator at the end of the suite, so it must be
  // unique and hold only letters, digits or underscores.
  const char* name;
  // Applied in order. Each needs at least its sign, since the loop below reads the first character
  // and passes on the rest, spaces included.
  std::vector<std::string> choices;
  std::vector<std::string> pinned;
  std::vector<std::string> excluded;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// ChoiceCase.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
  *os << c.name;
}

class SteeringChoices : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(SteeringChoices, TheLaterChoiceWins) {
  const ChoiceCase& c = GetParam();
  SteeringWords words;
  for (const std::string& choice : c.choices) {
    if (choice[0] == '+') {
      words.Pin(choice.substr(1));
    } else {
      words.Exclude(choice.substr(1));
    }
  }
  // Order and spelling count here, not just membership: the lists hold each word as its last
  // choice spelled it.
  EXPECT_THAT(words.Pinned(), ElementsAreArray(c.pinned));
  EXPECT_THAT(words.Excluded(), ElementsAreArray(c.excluded));
  for (const std::string& w : c.pinned) EXPECT_TRUE(words.IsPinned(w) && !words.IsExcluded(w)) << w;
  for (const std::string& w : c.excluded) EXPECT_TRUE(words.IsExcluded(w) && !words.IsPinned(w)) << w;
}

// OthersKeepTheirPlace, traced: +a, -b, +c give pinned {a, c} and excluded {b}; -a leaves {c} and
// {b, a}; +b then gives {c, b} and {a}.
INSTANTIATE_TEST_SUITE_P(
    Rule, SteeringChoices,
    ::testing::Values(ChoiceCase{"PinThenExclude", {"+kissa", "-kissa"}, {}, {"kissa"}},
                      ChoiceCase{"ExcludeThenPin", {"-kissa", "+kissa"}, {"kissa"}, {}},
                      ChoiceCase{"CaseFolded", {"+Kissa", "-KISSA"}, {}, {"KISSA"}},
                      // "Ä" and "ä" in code page 1252.
                      ChoiceCase{"FoldedBeyondAscii", {"-\xC4iti", "+\xE4iti"}, {"\xE4iti"}, {}},
                      ChoiceCase{"PinnedAgainMovesToTheEnd", {"+a", "+b", "+A"}, {"b", "A"}, {}},
                      ChoiceCase{"OthersKeepTheirPlace", {"+a", "-b", "+c", "-a", "+b"}, {"c", "b"}, {"a"}},
                      ChoiceCase{"EntryWithSpacesIsOneChoice", {"+c d", "-c"}, {"c d"}, {"c"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SteeringWordsTest, ListsGivenTogetherPinTheWordInBoth) {
  SteeringWords words;
  // "koira" and "KOIRA" are the same word once folded, so it stays pinned and leaves the excluded
  // list, as does "Kissa"; only "ja" remains there.
  words.Set({"kissa", "koira"}, {"KOIRA", "ja", "Kissa"});
  EXPECT_THAT(words.Pinned(), ElementsAre("kissa", "koira"));
  EXPECT_THAT(words.Excluded(), ElementsAre("ja"));
  words.Clear();
  EXPECT_TRUE(words.Empty());
  EXPECT_THAT(words.Pinned(), IsEmpty());
}

// The run takes the words as the rule left them: a word pinned, then
// excluded, is only excluded.
TEST(SteeringWordsTest, RunUsesTheLaterChoice) {
  Engine engine;
  engine.LoadDictionaryFromBytes(test::DictionaryBytes({"ab", "ba", "a", "b"}));
  HeadlessWindow window;
  window.SetSourceText("ab");
  GenerationRun run(engine, window);
  Request request;
  request.SourceText = "ab";
  // One-letter words must be allowed, or the row "b a" expected from the second run could not be
  // formed.
  request.MinWordLength = 1;
  request.Steering.Pin("b");
  request.Steering.Exclude("B");
  EXPECT_EQ(run.Start(request).End, RunEnd::Done);
  EXPECT_THAT(window.Rows(), ElementsAre("ab", "ba"));
  EXPECT_EQ(run.SteeringHeaderLine(), "Pois j\xE4tetyt sanat: b.");

  // The same request is reused, so this pin has to lift the earlier exclusion. The rows expected
  // next also show that the second run's results replace the first's.
  request.Steering.Pin("b");
  EXPECT_EQ(run.Start(request).End, RunEnd::Done);
  EXPECT_THAT(window.Rows(), ElementsAre("b a"));
  EXPECT_EQ(run.SteeringHeaderLine(), "Pidetyt sanat: b.");
}

}  // namespace
}  // namespace kl
