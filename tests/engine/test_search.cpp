#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "all_words.h"
#include "engine/engine.h"
#include "recording_sink.h"

namespace kl {
namespace {

// The window's result limit, a count the search must stop at exactly.
constexpr std::int32_t kResultLimit = 32766;

using Lines = std::vector<std::string>;

std::string Dictionary(const std::vector<std::string>& words) {
  std::string bytes;
  for (const auto& w : words) bytes += w + "\r\n";
  return bytes;
}

struct SearchCase {
  const char* name;
  std::vector<std::string> words;
  std::string source;
  std::int32_t minWords;
  std::int32_t maxWords;
  bool toista;
  Lines expected;
};

void PrintTo(const SearchCase& c, std::ostream* os) {
  *os << c.name;
}

class SearchExamples : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchExamples, GivesTheAnagramsInOrder) {
  const SearchCase& c = GetParam();
  Engine engine;
  engine.LoadDictionaryFromBytes(Dictionary(c.words));
  engine.SelectCandidates(c.source, 1, 36);
  test::RecordingSink sink;
  SearchLimits limits;
  limits.MinWords = c.minWords;
  limits.MaxWords = c.maxWords;
  limits.MinWordLength = 1;
  limits.KeepOrderings = c.toista;
  EXPECT_EQ(engine.Search(limits, sink), static_cast<std::int64_t>(c.expected.size()));
  EXPECT_EQ(sink.lines, c.expected);
  EXPECT_TRUE(sink.numbersInOrder);
  // One call per first-level candidate, each with the count so far.
  EXPECT_EQ(sink.firstLevel.size(), static_cast<std::size_t>(engine.CandidateCount()));
  EXPECT_EQ(engine.CountAll(limits).Count, c.expected.size());
}

const std::vector<std::string> kAbBa = {"ab", "ba", "a", "b"};

INSTANTIATE_TEST_SUITE_P(
    Engine, SearchExamples,
    ::testing::Values(SearchCase{"KeepOrderings", kAbBa, "ab", 1, 3, true, {"ab", "ba", "a b", "b a"}},
                      SearchCase{"DropOrderings", kAbBa, "ab", 1, 3, false, {"ab", "ba", "a b"}},
                      SearchCase{"MinWordsTwoKeep", kAbBa, "ab", 2, 3, true, {"a b", "b a"}},
                      SearchCase{"MinWordsTwoDrop", kAbBa, "ab", 2, 3, false, {"a b"}},
                      SearchCase{"MaxWordsOne", kAbBa, "ab", 1, 1, true, {"ab", "ba"}},
                      SearchCase{"WordRepeats", {"a"}, "aa", 1, 2, false, {"a a"}},
                      // Two dictionary lines with the same word are two words: 3+3, 3+9 and
                      // 9+9 are different sets, 9+3 repeats 3+9.
                      SearchCase{"DuplicatedLineDrop",
                                 {"x", "y", "a", "z", "w", "v", "u", "t", "a"},
                                 "aa",
                                 1,
                                 2,
                                 false,
                                 {"a a", "a a", "a a"}},
                      SearchCase{"DuplicatedLineKeep",
                                 {"x", "y", "a", "z", "w", "v", "u", "t", "a"},
                                 "aa",
                                 1,
                                 2,
                                 true,
                                 {"a a", "a a", "a a", "a a"}},
                      SearchCase{"MinWordsAboveMaxWords", kAbBa, "ab", 3, 2, true, {}},
                      SearchCase{"NoCandidates", {"xyz"}, "ab", 1, 3, true, {}},
                      SearchCase{"FitsButNeverCompletes", {"a", "aa"}, "aab", 1, 3, true, {}},
                      SearchCase{"ThirtySixDeep", {"a"}, std::string(36, 'a'), 1, 36, false, {[] {
                                   std::string s = "a";
                                   for (int i = 1; i < 36; ++i) s += " a";
                                   return s;
                                 }()}}),
    [](const auto& info) { return std::string(info.param.name); });

// "a bab" has the Numbers 2, 5 and "ab ab" 4, 4: their 32-bit signatures are
// equal, but the words differ, so both are shown.
TEST(Search, DifferentWordSetsWithEqualSignaturesAreBothShown) {
  Engine engine;
  engine.LoadDictionaryFromBytes(Dictionary({"x", "a", "y", "ab", "bab"}));
  engine.SelectCandidates("abab", 1, 36);
  SearchLimits limits;
  limits.MinWords = 1;
  limits.MaxWords = 2;
  limits.MinWordLength = 1;
  test::RecordingSink sink;
  engine.Search(limits, sink);
  EXPECT_EQ(sink.lines, (Lines{"a bab", "ab ab"}));
}

TEST(Search, StopsAtTheResultLimit) {
  // 200 one-letter words "a" make 200 * 200 = 40000 two-word orderings of "aa".
  std::vector<std::string> words(200, "a");
  Engine engine;
  engine.LoadDictionaryFromBytes(Dictionary(words));
  engine.SelectCandidates("aa", 1, 36);
  SearchLimits limits;
  limits.MinWords = 1;
  limits.MaxWords = 2;
  limits.MinWordLength = 1;
  limits.KeepOrderings = true;
  test::RecordingSink sink(0, kResultLimit);
  EXPECT_EQ(engine.Search(limits, sink), kResultLimit);
  EXPECT_EQ(sink.lines.size(), static_cast<std::size_t>(kResultLimit));
  // 32766 = 163 * 200 + 166: the stop falls inside the 164th first word; the
  // 165th is announced once more before the stop is seen.
  ASSERT_EQ(sink.firstLevel.size(), 165u);
  EXPECT_EQ(sink.firstLevel.back(), kResultLimit);

  test::RecordingSink all;  // no limit
  EXPECT_EQ(engine.Search(limits, all), 40000);
  EXPECT_EQ(all.firstLevel.size(), 200u);
}

// A cancel pressed before the search began (in the run's pump after the
// selection) is seen at the first announcement, as the plain walk sees it: one
// announcement, no anagram; with no candidates, the one level end.
TEST(Search, ASinkThatSaysNoFromTheStartStopsAtTheFirstAnnouncement) {
  Engine engine;
  engine.LoadDictionaryFromBytes(Dictionary({"ab", "a", "b", "ba"}));
  SearchLimits limits;
  limits.MinWords = 1;
  limits.MaxWords = 4;
  limits.MinWordLength = 1;
  for (const bool toista : {false, true}) {
    limits.KeepOrderings = toista;
    engine.SelectCandidates("abab", 1, 36);
    test::RecordingSink sink;
    sink.stop = true;
    EXPECT_EQ(engine.Search(limits, sink), 0);
    EXPECT_EQ(sink.firstLevel, (std::vector<std::int64_t>{0}));
    EXPECT_EQ(sink.levelEnds, 0);

    engine.SelectCandidates("xyz", 1, 36);
    test::RecordingSink none;
    none.stop = true;
    EXPECT_EQ(engine.Search(limits, none), 0);
    EXPECT_TRUE(none.firstLevel.empty());
    EXPECT_EQ(none.levelEnds, 1);
  }
}

// Sixteen dictionary lines "a" and a source of n a's: 16^n anagrams with every
// ordering kept, C(n + 15, 15) with orderings dropped. Counted, not listed:
// exactly up to 2^64 - 1, saturated past it, the same with the plain walk.
// On several threads the first words' counts add up to the same, saturated
// where one thread's are.
class CountThreads : public ::testing::TestWithParam<std::int32_t> {};
INSTANTIATE_TEST_SUITE_P(Threads, CountThreads, ::testing::Values(1, 3));

TEST_P(CountThreads, CountAllIsExactOrSaturated) {
  Engine engine;
  engine.LoadDictionaryFromBytes(Dictionary(std::vector<std::string>(16, "a")));
  const auto count = [&](int n, bool toista, std::size_t memory) {
    engine.SetSearchMemory(memory);
    engine.SelectCandidates(std::string(static_cast<std::size_t>(n), 'a'), 1, 36);
    SearchLimits limits;
    limits.MinWords = 1;
    limits.MaxWords = 36;
    limits.MinWordLength = 1;
    limits.KeepOrderings = toista;
    limits.Threads = GetParam();
    limits.OneThreadMs = 0;
    return engine.CountAll(limits);
  };
  const auto binomial = [](std::uint64_t n, std::uint64_t k) {
    std::uint64_t r = 1;
    for (std::uint64_t i = 1; i <= k; ++i) r = r * (n - k + i) / i;  // exact at every step
    return r;
  };
  for (const int n : {1, 2, 7, 15}) {
    const AnagramTotal all = count(n, true, Engine::kDefaultSearchMemory);
    EXPECT_EQ(all.Count, std::uint64_t{1} << (4 * n)) << n;
    EXPECT_FALSE(all.Saturated) << n;
    const AnagramTotal sets = count(n, false, Engine::kDefaultSearchMemory);
    EXPECT_EQ(sets.Count, binomial(static_cast<std::uint64_t>(n) + 15, 15)) << n;
    EXPECT_FALSE(sets.Saturated) << n;
  }
  for (const int n : {16, 17, 30}) {
    const AnagramTotal all = count(n, true, Engine::kDefaultSearchMemory);
    EXPECT_TRUE(all.Saturated) << n;
    EXPECT_EQ(all.Count, UINT64_MAX) << n;
  }
  // Without remembering anything, by the plain walk: small enough to walk.
  EXPECT_EQ(count(5, true, 0).Count, std::uint64_t{1} << 20);
  EXPECT_EQ(count(5, false, 0).Count, binomial(20, 15));
}

// The count asks its caller now and then whether to go on (a window pumps its
// events there): a yes changes nothing, a no stops a count of the 12!
// orderings of twelve one-letter words and gives nothing, both when it is
// walked without remembering (seconds of work) and when it is counted over
// the parts of the letters.
TEST_P(CountThreads, CountAllAsksWhetherToGoOn) {
  Engine engine;
  engine.LoadDictionaryFromBytes(Dictionary(std::vector<std::string>(16, "a")));
  SearchLimits limits;
  limits.MinWords = 1;
  limits.MaxWords = 36;
  limits.MinWordLength = 1;
  limits.KeepOrderings = true;
  limits.Threads = GetParam();
  limits.OneThreadMs = 0;
  engine.SelectCandidates("aaaaa", 1, 36);
  const std::optional<AnagramTotal> all = engine.CountAll(limits, [] { return true; });
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->Count, std::uint64_t{1} << 20);

  engine.LoadDictionaryFromBytes(Dictionary({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}));
  for (const std::size_t memory : {std::size_t{0}, Engine::kDefaultSearchMemory}) {
    engine.SetSearchMemory(memory);
    engine.SelectCandidates("abcdefghijkl", 1, 36);
    int asked = 0;
    EXPECT_FALSE(engine.CountAll(limits, [&] { return ++asked, false; }).has_value()) << memory;
    EXPECT_EQ(asked, 1) << memory;
  }
  const std::optional<AnagramTotal> orderings = engine.CountAll(limits, [] { return true; });
  ASSERT_TRUE(orderings.has_value());
  EXPECT_EQ(orderings->Count, 479001600u);  // 12!
}

// A stopped count still tells how far it came: the anagrams that begin with
// the first words counted to their end (on threads, those finished), a lower
// bound that only grows. Twelve one-letter words in every order, walked
// without remembering: each first word begins 11! of the 12! anagrams.
TEST_P(CountThreads, CountAllTellsHowFarItCame) {
  Engine engine;
  engine.LoadDictionaryFromBytes(Dictionary({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}));
  engine.SetSearchMemory(0);
  engine.SelectCandidates("abcdefghijkl", 1, 36);
  SearchLimits limits;
  limits.MinWords = 1;
  limits.MaxWords = 36;
  limits.MinWordLength = 1;
  limits.KeepOrderings = true;
  limits.Threads = GetParam();
  limits.OneThreadMs = 0;
  CountProgress progress;
  std::vector<CountProgress> seen;
  const auto stopped = engine.CountAll(
      limits,
      [&] {
        seen.push_back(progress);
        return progress.FirstWordsDone < 2;
      },
      progress);
  EXPECT_FALSE(stopped.has_value());
  ASSERT_FALSE(seen.empty());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].FirstWords, 12);
    EXPECT_EQ(seen[i].Counted.Count, std::uint64_t(seen[i].FirstWordsDone) * 39916800u) << i;  // 11!
    if (i > 0) {
      EXPECT_GE(seen[i].FirstWordsDone, seen[i - 1].FirstWordsDone);
    }
  }
  // One thread stops at the first word it is asked in; on threads the
  // workers' first words under way are given up.
  if (GetParam() == 1) {
    EXPECT_EQ(progress.FirstWordsDone, 2);
  } else {
    EXPECT_GE(progress.FirstWordsDone, 2);
    EXPECT_LT(progress.FirstWordsDone, 12);
  }
  EXPECT_EQ(progress.Counted.Count, std::uint64_t(progress.FirstWordsDone) * 39916800u);
}

// Counts on threads against the count on one thread and the listing: first
// words shared out at once and after a millisecond alone (the first word
// then under way counted again by the workers), the pair table made once and
// shared, and nodes past a small share of the memory (counted by walking).
struct ThreadedCount {
  const char* name;
  const char* letters;
  std::string source;
  std::int32_t minWords;
  std::int32_t maxWords;
  std::int32_t minWordLength;  // above the candidates' shortest: no count over the parts
  bool toista;
};

void PrintTo(const ThreadedCount& c, std::ostream* os) {
  *os << c.name;
}

class CountsOnThreads : public ::testing::TestWithParam<ThreadedCount> {};

TEST_P(CountsOnThreads, AreTheCountOfOneThreadAndTheLinesListed) {
  const ThreadedCount& c = GetParam();
  Engine engine;
  engine.LoadDictionaryFromBytes(test::AllWords(c.letters, 3));
  engine.SelectCandidates(c.source, 1, 36);
  SearchLimits limits;
  limits.MinWords = c.minWords;
  limits.MaxWords = c.maxWords;
  limits.MinWordLength = c.minWordLength;
  limits.KeepOrderings = c.toista;
  test::RecordingSink sink;
  const std::int64_t listed = engine.Search(limits, sink);
  ASSERT_GT(listed, 1000);
  for (const std::size_t memory : {Engine::kDefaultSearchMemory, std::size_t{300}, std::size_t{0}}) {
    engine.SetSearchMemory(memory);
    limits.Threads = 1;
    const AnagramTotal one = engine.CountAll(limits);
    EXPECT_EQ(one.Count, static_cast<std::uint64_t>(listed)) << memory;
    for (const std::int32_t threads : {2, 5}) {
      for (const std::int32_t alone : {0, 1}) {
        limits.Threads = threads;
        limits.OneThreadMs = alone;
        CountProgress progress;
        const std::optional<AnagramTotal> total = engine.CountAll(
            limits, [] { return true; }, progress);
        ASSERT_TRUE(total.has_value());
        EXPECT_EQ(total->Count, one.Count) << memory << " " << threads << " " << alone;
        EXPECT_FALSE(total->Saturated);
        EXPECT_LE(progress.Counted.Count, one.Count);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CountsOnThreads,
    ::testing::Values(ThreadedCount{"ThreeWords", "abcde", "aabbccdde", 1, 3, 1, false},
                      ThreadedCount{"ThreeWordsInEveryOrder", "abcde", "aabbccdde", 2, 3, 1, true},
                      ThreadedCount{"FiveWordsWithPairs", "abcde", "aabbccddeea", 1, 5, 2, false},
                      ThreadedCount{"FourWordsInEveryOrder", "abcd", "aabbccddab", 2, 4, 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Many anagrams of four to seven words, counted over the parts of the
// letters (the search memory as given) and by the nodes (too little memory
// for the parts' table): both as many as the search lists, sets and
// sequences.
TEST(Search, CountAllOverThePartsOfTheLettersAsListed) {
  Engine engine;
  engine.LoadDictionaryFromBytes(test::AllWords("abcd", 3));
  engine.SelectCandidates("aabbccddab", 1, 36);
  for (const bool toista : {false, true}) {
    for (const std::int32_t maxWords : {4, 7}) {
      SearchLimits limits;
      limits.MinWords = 2;
      limits.MaxWords = maxWords;
      limits.MinWordLength = 1;
      limits.KeepOrderings = toista;
      engine.SetSearchMemory(Engine::kDefaultSearchMemory);
      test::RecordingSink sink;
      const std::int64_t listed = engine.Search(limits, sink);
      ASSERT_GT(listed, 1000);
      for (const std::size_t memory : {Engine::kDefaultSearchMemory, std::size_t{100}}) {
        engine.SetSearchMemory(memory);
        const AnagramTotal total = engine.CountAll(limits);
        EXPECT_EQ(total.Count, static_cast<std::uint64_t>(listed))
            << toista << " " << maxWords << " " << memory;
        EXPECT_FALSE(total.Saturated);
      }
    }
  }
}

// The count over the letters left against the lines listed and the count by
// the nodes (no memory for the letters' counts): words of the same letters
// ("ab", "ba"), a letter taken by several words at once (the a's), pairs of
// the same word, the fewest words above one and the shortest word above the
// candidates' (a count by the nodes again).
TEST(Search, CountAllOverTheLettersLeftAsListed) {
  Engine engine;
  engine.LoadDictionaryFromBytes(test::AllWords("abcd", 3));
  for (const std::int32_t shortest : {1, 2}) {
    engine.SelectCandidates("aaabbccdd", shortest, 36);
    for (const bool toista : {false, true}) {
      for (const auto& [minWords, maxWords] : {std::pair{1, 2}, {1, 3}, {2, 4}, {3, 5}, {5, 5}}) {
        SearchLimits limits;
        limits.MinWords = minWords;
        limits.MaxWords = maxWords;
        limits.MinWordLength = shortest;
        limits.KeepOrderings = toista;
        engine.SetSearchMemory(Engine::kDefaultSearchMemory);
        test::RecordingSink sink;
        const auto listed = static_cast<std::uint64_t>(engine.Search(limits, sink));
        const std::string what = std::to_string(shortest) + " " + std::to_string(toista) + " " +
                                 std::to_string(minWords) + "-" + std::to_string(maxWords);
        EXPECT_EQ(engine.CountAll(limits).Count, listed) << what;
        limits.MinWordLength = shortest + 1;  // (the walk's pruning: by the nodes)
        test::RecordingSink fewer;
        EXPECT_EQ(engine.CountAll(limits).Count, static_cast<std::uint64_t>(engine.Search(limits, fewer)))
            << what;
        limits.MinWordLength = shortest;
        engine.SetSearchMemory(0);
        EXPECT_EQ(engine.CountAll(limits).Count, listed) << what << " (by the nodes)";
      }
    }
  }
}

TEST(Search, LongSourceDoesNotCrash) {
  Engine engine;
  engine.LoadDictionaryFromBytes(Dictionary({"ab", "c", "abc"}));
  std::string source;
  for (int i = 0; i < 3400; ++i) source += "abc";
  source += "z";  // nothing uses the z up: no anagram, but a full walk
  EXPECT_EQ(engine.SelectCandidates(source, 1, 36), 3);
  SearchLimits limits;
  limits.MinWords = 1;
  limits.MaxWords = 36;
  limits.MinWordLength = 1;
  test::RecordingSink sink;
  EXPECT_EQ(engine.Search(limits, sink), 0);
  EXPECT_EQ(sink.firstLevel.size(), 3u);
}

// Thousands of random words, and a source of four of them, with few and with
// many different letters (the pair table's two kinds of keys): the workers
// make the table together, and the lines and announcements are those of one
// thread, with a search memory that holds the table and one that does not.
struct ManyCandidates {
  const char* name;
  std::string alphabet;
  int words;
  std::size_t longest;  // letters of a word
  unsigned seed;
};

void PrintTo(const ManyCandidates& c, std::ostream* os) {
  *os << c.name;
}

class PairTables : public ::testing::TestWithParam<ManyCandidates> {
protected:
  // Random words of the case's letters, and a source of four of them: many
  // candidates and a pair table of a few hundred thousand pairs.
  void SetUp() override {
    const ManyCandidates& c = GetParam();
    std::mt19937 rng(c.seed);
    std::vector<std::string> words;
    for (int i = 0; i < c.words; ++i) {
      std::string word(std::uniform_int_distribution<std::size_t>(3, c.longest)(rng), ' ');
      for (char& letter : word) letter = c.alphabet[rng() % c.alphabet.size()];
      words.push_back(word);
    }
    for (int i = 0; i < 4; ++i) source += words[rng() % words.size()];
    engine.LoadDictionaryFromBytes(Dictionary(words));
    ASSERT_GT(engine.SelectCandidates(source, 1, 36), 300) << source;
    limits.MinWords = 1;
    limits.MaxWords = 4;
    limits.MinWordLength = 1;
    limits.Threads = 1;
    count = engine.Search(limits, one);
    ASSERT_GT(count, 0) << source;
  }

  Engine engine;
  std::string source;
  SearchLimits limits;
  test::RecordingSink one;  // the lines on one thread
  std::int64_t count = 0;
};

// The threads at once, or after a millisecond alone, which most often ends
// within a first word: the threads then take that word up again.
TEST_P(PairTables, OnThreadsGiveTheLinesOfOneThread) {
  for (const std::int32_t alone : {0, 1}) {
    limits.OneThreadMs = alone;
    for (const std::size_t memory : {Engine::kDefaultSearchMemory, std::size_t{5000}}) {
      engine.SetSearchMemory(memory);
      for (const std::int32_t threads : {3, 8}) {
        limits.Threads = threads;
        const std::string what = std::to_string(threads) + " threads, memory " + std::to_string(memory) +
                                 ", alone " + std::to_string(alone) + " ms";
        test::RecordingSink several;
        EXPECT_EQ(engine.Search(limits, several), count) << what;
        EXPECT_EQ(several.lines, one.lines) << what;
        EXPECT_EQ(several.firstLevel, one.firstLevel) << what;
        EXPECT_TRUE(several.numbersInOrder) << what;
      }
    }
  }
}

// A cancel in a pump, early and late: where the table is being made, the
// pumps come while it is, and the making is given up. Either way no line
// comes after the no, and the lines are the first of the whole run's. On
// one thread, and in the walk alone before the threads, which makes the
// table they share.
TEST_P(PairTables, ToldNoGiveNoLineMore) {
  for (const std::int32_t threads : {1, 3})
    for (const std::int64_t stopAt : {1, 2, 3, 5, 40}) {
      limits.Threads = threads;
      test::RecordingSink stopped(stopAt);
      struct Watch final : SearchSink {
        explicit Watch(test::RecordingSink& inner) : inner(inner) {}
        bool OnFirstLevelCandidate(std::int64_t n) override { return inner.OnFirstLevelCandidate(n); }
        bool OnAnagram(std::int64_t n, std::string_view text) override {
          afterNo += inner.stop ? 1 : 0;
          return inner.OnAnagram(n, text);
        }
        bool OnLevelEnd() override { return inner.OnLevelEnd(); }
        test::RecordingSink& inner;
        int afterNo = 0;
      } watch(stopped);
      engine.Search(limits, watch);
      const std::string what = std::to_string(threads) + " threads, stopped at " + std::to_string(stopAt);
      EXPECT_TRUE(stopped.stop) << what;
      EXPECT_EQ(watch.afterNo, 0) << what;
      ASSERT_LE(stopped.lines.size(), one.lines.size()) << what;
      EXPECT_TRUE(std::equal(stopped.lines.begin(), stopped.lines.end(), one.lines.begin())) << what;
    }
  limits.Threads = 1;
  // And the engine's next search is whole.
  test::RecordingSink again;
  EXPECT_EQ(engine.Search(limits, again), count);
  EXPECT_EQ(again.lines, one.lines);
}

// The sink's failure in a pump, the table's making's too, is the caller's:
// not taken for the search's own memory running out.
TEST_P(PairTables, ASinkFailureInAPumpLeavesThroughSearch) {
  for (const std::int32_t threads : {1, 3})
    for (const std::int64_t failAt : {1, 2, 3, 5, 40}) {
      limits.Threads = threads;
      struct Failing final : SearchSink {
        explicit Failing(std::int64_t at) : at(at) {}
        bool OnFirstLevelCandidate(std::int64_t) override { return true; }
        bool OnAnagram(std::int64_t, std::string_view) override { return true; }
        bool OnLevelEnd() override {
          if (++levelEnds == at) throw std::bad_alloc();
          return true;
        }
        std::int64_t at;
        std::int64_t levelEnds = 0;
      } failing(failAt);
      EXPECT_THROW(engine.Search(limits, failing), std::bad_alloc) << threads << " threads, at " << failAt;
    }
  limits.Threads = 1;
  test::RecordingSink again;
  EXPECT_EQ(engine.Search(limits, again), count);
  EXPECT_EQ(again.lines, one.lines);
}

INSTANTIATE_TEST_SUITE_P(Keys, PairTables,
                         ::testing::Values(ManyCandidates{"PlacesOfFewLetters", "abcdefghi", 1500, 7, 5},
                                           ManyCandidates{"HashesOfManyLetters", "abcdefghijklmnop", 3000, 11,
                                                          4}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl
