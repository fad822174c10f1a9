// The grammar table beside a dictionary: a reading's code read into its
// parts, the table's lines found by word, lines not understood skipped, the
// table read only when first asked for, and the bundled table understood
// whole.

#include "run/word_grammar.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace kl {
namespace {

using test::TempDir;

struct CodeCase {
  const char* Name;
  const char* Code;
  GrammarReading Expected;
};

// Sets only these three fields; the rest keep their defaults, so a reading compared with this must
// not have picked up anything extra.
GrammarReading Noun(GrammarCase c, GrammarNumber n) {
  GrammarReading r;
  r.Class = 'n';
  r.Case = c;
  r.Number = n;
  return r;
}

// Expected readings are built field by field, and some start as a copy of an earlier one. Changing
// an earlier reading therefore changes the cases derived from it.
std::vector<CodeCase> CodeCases() {
  std::vector<CodeCase> cases;
  cases.push_back({"noun_case_number", "n.ine.sg", Noun(GrammarCase::Inessive, GrammarNumber::Singular)});
  GrammarReading px = Noun(GrammarCase::Inessive, GrammarNumber::Singular);
  px.Possessive = GrammarPossessive::Singular1;
  cases.push_back({"possessive", "n.ine.sg.px1s", px});
  GrammarReading verb;
  verb.Class = 'v';
  verb.Mood = GrammarMood::Conditional;
  verb.Tense = GrammarTense::Present;
  // The single part "2s" fills two fields, person 2 and singular number; "3p" below likewise gives
  // person 3 and plural.
  verb.Person = 2;
  verb.Number = GrammarNumber::Singular;
  verb.Clitics = kCliticKo;
  cases.push_back({"finite_verb_with_clitic", "v.cnd.prs.2s+ko", verb});
  // The copy keeps class and present tense from the verb above; mood, person, number and clitics
  // are overwritten.
  GrammarReading plural = verb;
  plural.Mood = GrammarMood::Indicative;
  plural.Person = 3;
  plural.Number = GrammarNumber::Plural;
  // Clitics are bit flags, so "+ko+han" is the two combined with a bitwise or.
  plural.Clitics = kCliticKo | kCliticHan;
  cases.push_back({"person_plural_two_clitics", "v.ind.prs.3p+ko+han", plural});
  GrammarReading passive;
  passive.Class = 'v';
  passive.Mood = GrammarMood::Indicative;
  passive.Tense = GrammarTense::Past;
  // "pass" stands where a person would, so person and number stay at their defaults.
  passive.Passive = true;
  cases.push_back({"passive", "v.ind.pst.pass", passive});
  GrammarReading imperative;
  imperative.Class = 'v';
  imperative.Mood = GrammarMood::Imperative;
  imperative.Tense = GrammarTense::Present;
  imperative.Person = 2;
  imperative.Number = GrammarNumber::Singular;
  imperative.Connegative = true;
  cases.push_back({"connegative", "v.imp.prs.2s.cng", imperative});
  GrammarReading infinitive;
  infinitive.Class = 'v';
  // The digit in "inf3" becomes the value 3. An infinitive takes case and number like a noun, and
  // has no mood or tense.
  infinitive.Infinitive = 3;
  infinitive.Case = GrammarCase::Inessive;
  infinitive.Number = GrammarNumber::Singular;
  cases.push_back({"infinitive", "v.inf3.ine.sg", infinitive});
  GrammarReading participle;
  // A participle is classed by its code's first letter, here 'a', not as a verb.
  participle.Class = 'a';
  participle.Participle = GrammarParticiple::PastActive;
  participle.Case = GrammarCase::Nominative;
  participle.Number = GrammarNumber::Singular;
  cases.push_back({"participle", "a.pcp2.nom.sg", participle});
  GrammarReading superlative;
  superlative.Class = 'a';
  superlative.Case = GrammarCase::Nominative;
  superlative.Number = GrammarNumber::Plural;
  superlative.Comparison = GrammarComparison::Superlative;
  cases.push_back({"superlative", "a.nom.pl.sup", superlative});
  GrammarReading pronoun;
  pronoun.Class = 'p';
  pronoun.Case = GrammarCase::Accusative;
  pronoun.Number = GrammarNumber::Singular;
  cases.push_back({"accusative", "p.acc.sg", pronoun});
  GrammarReading adverb;
  // The class letter is enough by itself: no dotted part is needed before a clitic.
  adverb.Class = 's';
  adverb.Clitics = kCliticHan;
  cases.push_back({"class_alone_with_clitic", "s+han", adverb});
  return cases;
}

class GrammarCode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(GrammarCode, ReadsEveryPart) {
  GrammarReading r;
  // Stops the test on a refused code, so the comparison below is made only with a reading that was
  // accepted.
  ASSERT_TRUE(ParseGrammarReading(GetParam().Code, r));
  EXPECT_EQ(r, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Codes, GrammarCode, ::testing::ValuesIn(CodeCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(GrammarCode, RefusesWhatItDoesNotKnow) {
  // In turn: nothing at all, an unknown class, a class of two letters, an unknown part, an empty
  // part in the middle and at the end, an empty clitic, an unknown clitic, and an empty clitic
  // after a valid one.
  for (const char* code :
       {"", "q.nom.sg", "nn.nom", "n.nom.xx", "n..sg", "n.nom.", "n.nom+", "n.nom+hen", "v.ind+ko+"}) {
    GrammarReading r;
    // A marker no code here would give: finding it afterwards shows that a refused code did not
    // overwrite the caller's class.
    r.Class = 'z';
    EXPECT_FALSE(ParseGrammarReading(code, r)) << code;
    EXPECT_EQ(r.Class, 'z') << code;
  }
}

TEST(GrammarTable, FindsWordsAndSkipsLinesNotUnderstood) {
  GrammarTable table;
  // Three of the six lines are kept: "kerroin", "talo" and the last. The others lack a tab, a word
  // or any reading.
  table.LoadFromBytes(
      "kerroin\tn.ins.pl n.nom.sg v.ind.pst.1s\r\n"
      "no tab here\r\n"
      "\tn.nom.sg\r\n"
      "kuu\t\r\n"
      "talo\tn.nom.sg q.what\r\n"
      "\xe4iti\tn.nom.sg\n");  // äiti, a bare LF
  EXPECT_TRUE(table.Loaded());
  // Counts words, not readings: "kerroin" alone has three readings.
  EXPECT_EQ(table.Size(), 3u);
  const auto kerroin = table.Find("kerroin");
  ASSERT_EQ(kerroin.size(), 3u);
  // Readings come back in the order the line lists them.
  EXPECT_EQ(kerroin[0], Noun(GrammarCase::Instructive, GrammarNumber::Plural));
  EXPECT_EQ(kerroin[1], Noun(GrammarCase::Nominative, GrammarNumber::Singular));
  EXPECT_EQ(kerroin[2].Class, 'v');
  EXPECT_EQ(kerroin[2].Person, 1);
  // A reading not understood is left out, the others kept.
  ASSERT_EQ(table.Find("talo").size(), 1u);
  EXPECT_EQ(table.Find("\xe4iti").size(), 1u);
  EXPECT_TRUE(table.Find("kuu").empty());
  // The start of a listed word is not a match; only the whole word is.
  EXPECT_TRUE(table.Find("kerro").empty());
  EXPECT_TRUE(table.Find("").empty());
}

TEST(GrammarTable, SortsATableWrittenByHand) {
  GrammarTable table;
  // The words are out of order and "talo" comes twice. Its second line is dropped, not merged, so
  // the verb reading is absent and the size is 2, not 3.
  table.LoadFromBytes("talo\tn.nom.sg\r\nauto\tn.nom.sg\r\ntalo\tv.ind.prs.3s\r\n");
  EXPECT_EQ(table.Size(), 2u);
  ASSERT_EQ(table.Find("auto").size(), 1u);
  const auto talo = table.Find("talo");
  ASSERT_EQ(talo.size(), 1u);
  EXPECT_EQ(talo[0].Class, 'n');  // the first line of a word is kept
}

TEST(GrammarTable, ReadsItsFileOnlyWhenFirstAskedFor) {
  TempDir dir;
  dir.Write("suomi.dic.gram", "talo\tn.nom.sg\r\n");
  GrammarTable table;
  // Only remembers the path. The file found through GrammarPath is the dictionary's name with
  // ".gram" added, as written above.
  table.LoadLater(GrammarPath(dir.Folder() + "suomi.dic"));
  // Changed before the first question: what is read is the file as it is then.
  dir.Write("suomi.dic.gram", "auto\tn.nom.sg\r\n");
  // This first question triggers the reading, so the second content is found and "talo" from the
  // first is not.
  EXPECT_EQ(table.Find("auto").size(), 1u);
  EXPECT_TRUE(table.Find("talo").empty());

  GrammarTable missing;
  EXPECT_FALSE(missing.Load(dir.Folder() + "none.gram"));
  EXPECT_FALSE(missing.Loaded());
  // A deferred load has no result to return, so a file that is not there shows only as a table
  // that is not loaded and finds nothing.
  missing.LoadLater(dir.Folder() + "none.gram");
  EXPECT_FALSE(missing.Loaded());
  EXPECT_TRUE(missing.Find("auto").empty());
}

// Every line and every reading of the bundled table is understood, so the
// codes the dictionary script writes and this reader agree.
TEST(GrammarTable, UnderstandsTheBundledTable) {
  // The path is a macro that the build must define as a string.
  const std::string path = KL_BUNDLED_GRAMMAR;
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::string line;
  std::size_t lines = 0;
  while (std::getline(in, line)) {
    // Binary mode keeps the CR of a CR LF line end, and getline removes only the LF; left in
    // place, the CR would spoil the line's last code.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    // A view into `line`, valid only until the next getline changes that string.
    std::string_view codes = std::string_view(line).substr(tab + 1);
    while (!codes.empty()) {
      const std::size_t space = codes.find(' ');
      GrammarReading r;
      // With "n.ins.pl n.nom.sg" the space is at 8, so the first 8 characters are parsed and 9
      // removed. At the last code there is no space: substr takes the rest and the view is
      // emptied, which ends the loop.
      ASSERT_TRUE(ParseGrammarReading(codes.substr(0, space), r)) << line;
      codes.remove_prefix(space == std::string_view::npos ? codes.size() : space + 1);
    }
    ++lines;
  }
  GrammarTable table;
  ASSERT_TRUE(table.Load(path));
  // Lines without readings are skipped and repeated words are kept once, so equal counts mean that
  // the bundled table has neither.
  EXPECT_EQ(table.Size(), lines);
  const auto talossa = table.Find("talossa");
  // Must hold before the first reading is indexed below.
  ASSERT_FALSE(talossa.empty());
  EXPECT_EQ(talossa[0], Noun(GrammarCase::Inessive, GrammarNumber::Singular));
}

}  // namespace
}  // namespace kl
