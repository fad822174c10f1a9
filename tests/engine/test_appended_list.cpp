// A second word list after the dictionary (the bundled names): its new words
// follow the dictionary's in the list's order, each word once, and runs use
// them with the dictionary's own anagrams found as before.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "recording_sink.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> WordsOf(const Engine& engine) {
  std::vector<std::string> words;
  for (std::int32_t i = 0; i < engine.WordCount(); ++i) words.emplace_back(engine.Word(i));
  return words;
}

std::vector<std::string> CandidatesOf(const Engine& engine) {
  std::vector<std::string> words;
  for (std::int32_t i = 0; i < engine.CandidateCount(); ++i) words.emplace_back(engine.CandidateWord(i));
  return words;
}

struct MergeCase {
  const char* name;
  std::string dictionary;
  std::vector<std::string> lists;  // appended one after another
  std::vector<std::string> words;  // the merged list, in Number order
};

void PrintTo(const MergeCase& c, std::ostream* os) {
  *os << c.name;
}

class AppendedList : public ::testing::TestWithParam<MergeCase> {};

TEST_P(AppendedList, NewWordsFollowInTheListsOrder) {
  const MergeCase& c = GetParam();
  Engine engine;
  engine.LoadDictionaryFromBytes(c.dictionary);
  for (const std::string& list : c.lists)
    EXPECT_EQ(engine.AppendDictionaryFromBytes(list).Status, LoadStatus::Ok);
  EXPECT_EQ(WordsOf(engine), c.words);
  EXPECT_EQ(engine.WordCount(), static_cast<std::int32_t>(c.words.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendedList,
    ::testing::Values(
        MergeCase{"NamesAfterWords",
                  "talo\r\nkissa\r\n",
                  {"matti\r\nkissa\r\naino\r\n"},
                  {"talo", "kissa", "matti", "aino"}},
        MergeCase{"LaterCopiesInTheListDropped",
                  "talo\r\n",
                  {"aino\r\naino\r\nmatti\r\naino\r\n"},
                  {"talo", "aino", "matti"}},
        // The dictionary itself is used as it is, its own repeats included.
        MergeCase{"DictionaryRepeatsStay", "a\r\na\r\nb\r\n", {"b\r\na\r\nc\r\n"}, {"a", "a", "b", "c"}},
        MergeCase{"CapitalsFoldedBeforeComparing", "kissa\r\n", {"Kissa\r\nMATTI\r\n"}, {"kissa", "matti"}},
        // A UTF-8 list meets a code page 1252 dictionary in the same letters.
        MergeCase{
            "Utf8ListAgainstCp1252", "\xE4iti\r\n", {"\xC3\xA4iti\n\xC3\xB6ljy\n"}, {"\xE4iti", "\xF6ljy"}},
        MergeCase{"EmptyList", "talo\r\n", {""}, {"talo"}},
        MergeCase{"EmptyDictionary", "", {"b\r\na\r\nb\r\n"}, {"b", "a"}},
        // Same length, first, middle and last letter: alike at a glance, still two words.
        MergeCase{"AlikeButDifferent", "abcde\r\n", {"axcye\r\nabcde\r\n"}, {"abcde", "axcye"}},
        MergeCase{
            "SecondListAgainstBoth", "a\r\n", {"b\r\nc\r\n", "c\r\na\r\nd\r\nb\r\n"}, {"a", "b", "c", "d"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both lists of words: a plain reading of each, the second's new words after.
TEST(AppendedList, ManyWordsAgainstAPlainMerge) {
  std::string dictionary, list;
  for (int i = 0; i < 30'000; ++i) dictionary += "s" + std::to_string(i * 7919 % 40'000) + "\r\n";
  Engine plain;
  plain.LoadDictionaryFromBytes(dictionary);
  std::vector<std::string> expected = WordsOf(plain);
  std::vector<std::string> seen(expected);
  std::sort(seen.begin(), seen.end());
  for (int i = 0; i < 5'000; ++i) {
    const std::string w = "s" + std::to_string(i * 31 % 45'000);
    list += w + "\r\n";
    if (!std::binary_search(seen.begin(), seen.end(), w)) {
      expected.push_back(w);
      seen.insert(std::upper_bound(seen.begin(), seen.end(), w), w);
    }
  }
  Engine engine;
  engine.LoadDictionaryFromBytes(dictionary);
  engine.AppendDictionaryFromBytes(list);
  EXPECT_EQ(WordsOf(engine), expected);
}

// Candidates come in the merged order, and the dictionary's anagrams are
// found in the same order as without the names: the names' words come after.
TEST(AppendedList, RunsUseTheNamesAfterTheDictionarysWords) {
  const std::string dictionary = "a\r\nrakas\r\nkissa\r\nsaki\r\nsika\r\nraaka\r\nkas\r\nsi\r\nri\r\n";
  const std::string names = "sakari\r\nkirsi\r\nsika\r\nkaisa\r\nari\r\n";
  for (int maxWords : {2, 3, 4}) {
    Engine alone, mixed;
    alone.LoadDictionaryFromBytes(dictionary);
    mixed.LoadDictionaryFromBytes(dictionary);
    mixed.AppendDictionaryFromBytes(names);
    const char* letters = "sakarikissa";
    alone.SelectCandidates(letters, 1, 12);
    mixed.SelectCandidates(letters, 1, 12);
    std::vector<std::string> dictionaryFirst = CandidatesOf(alone);
    for (const char* name : {"sakari", "kirsi", "kaisa", "ari"}) dictionaryFirst.emplace_back(name);
    EXPECT_EQ(CandidatesOf(mixed), dictionaryFirst);
    SearchLimits limits;
    limits.MaxWords = maxWords;
    limits.MinWordLength = 1;
    test::RecordingSink withoutNames, withNames;
    alone.Search(limits, withoutNames);
    mixed.Search(limits, withNames);
    // The lines made of the dictionary's words alone, in the order found.
    std::vector<std::string> ofWordsAlone;
    for (const std::string& line : withNames.lines) {
      bool anyName = false;
      for (const char* name : {"sakari", "kirsi", "kaisa", "ari"}) {
        const std::string spaced = " " + line + " ";
        anyName = anyName || spaced.find(std::string(" ") + name + " ") != std::string::npos;
      }
      if (!anyName) ofWordsAlone.push_back(line);
    }
    EXPECT_EQ(ofWordsAlone, withoutNames.lines) << maxWords;
    EXPECT_GT(withNames.lines.size(), withoutNames.lines.size()) << maxWords;
  }
}

class TempFolder {
public:
  TempFolder() : path_(fs::temp_directory_path() / ("kl-append-" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
    return (path_ / name).string();
  }
  const fs::path& Path() const { return path_; }

private:
  fs::path path_;
};

// From files: a missing list appends nothing; the next load drops what was
// appended; a dictionary read from its prepared form keeps its words and gets the list's.
TEST(AppendedList, FromFilesAndAfterAMappedDictionary) {
  TempFolder dir;
  std::string big;
  for (int i = 0; i < 40'000; ++i) big += "sana" + std::to_string(i) + "\r\n";
  const std::string dictionary = dir.Write("suuri.dic", big);
  const std::string names = dir.Write("nimet.dic", "sana7\r\nnaas\r\nsana40000\r\n");
  const std::string cache = (dir.Path() / "cache").string();
  fs::create_directories(cache);
  Engine maker;
  ASSERT_FALSE(maker.LoadDictionary(dictionary, cache).FromCache);
  Engine engine;
  ASSERT_TRUE(engine.LoadDictionary(dictionary, cache).FromCache);
  EXPECT_EQ(engine.AppendDictionary((dir.Path() / "puuttuu.dic").string()).Status, LoadStatus::NotFound);
  EXPECT_EQ(engine.WordCount(), 40'000);
  EXPECT_EQ(engine.AppendDictionary(names).Status, LoadStatus::Ok);
  EXPECT_EQ(engine.WordCount(), 40'002);
  EXPECT_EQ(engine.Word(39'999), "sana39999");
  EXPECT_EQ(engine.Word(40'000), "naas");
  EXPECT_EQ(engine.Word(40'001), "sana40000");
  // Both the masked walk over the prepared words and the appended words.
  engine.SelectCandidates("sanaa40000", 1, 12);
  EXPECT_EQ(CandidatesOf(engine), (std::vector<std::string>{"sana0", "sana4", "sana40", "sana400", "sana4000",
                                                            "naas", "sana40000"}));
  engine.LoadDictionaryFromBytes("talo\r\n");
  EXPECT_EQ(WordsOf(engine), std::vector<std::string>{"talo"});
  engine.AppendDictionary(names);
  engine.ReleaseWordList();
  EXPECT_EQ(engine.WordCount(), 0);
}

}  // namespace
}  // namespace kl
