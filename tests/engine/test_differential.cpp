// The engine against the plain search on many random small dictionaries: the
// same anagrams in the same order and the same first-level announcements;
// with compounds, against the plain search over a word list that holds every
// first part joined to every word.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "recording_sink.h"
#include "reference/reference.h"

namespace kl {
namespace {

// The window's result limit, a count the search must stop at exactly.
constexpr std::int32_t kResultLimit = 32766;

struct Trial {
  std::vector<std::string> words;
  std::string source;
  std::int32_t minLength = 1;
  std::int32_t maxLength = 36;
  SearchLimits limits;
  std::int64_t resultLimit = 0;         ///< where the sink says no (0: never), as the run's sink does
  std::vector<std::string> firstParts;  ///< compounds' first parts (empty: no compounds)
};

std::string RandomWord(std::mt19937& rng, const std::string& alphabet, int maxLength) {
  std::uniform_int_distribution<int> length(1, maxLength);
  std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
  std::string w;
  for (int n = length(rng); n > 0; --n) w += alphabet[letter(rng)];
  return w;
}

Trial RandomTrial(std::mt19937& rng) {
  const std::string alphabets[] = {"ab", "abc", "abcd", "aab", "abcde\xE4"};
  const std::string& alphabet = alphabets[std::uniform_int_distribution<int>(0, 4)(rng)];
  Trial t;
  const int count = std::uniform_int_distribution<int>(0, 24)(rng);
  for (int i = 0; i < count; ++i) {
    // Now and then the same word again, so that two Numbers share a word.
    if (!t.words.empty() && rng() % 6 == 0) {
      t.words.push_back(t.words[rng() % t.words.size()]);
    } else {
      t.words.push_back(RandomWord(rng, alphabet, 4));
    }
  }
  if (!t.words.empty() && rng() % 4 != 0) {
    // Mostly a source made of a few dictionary words, shuffled, so that there
    // are anagrams to find.
    const int parts = std::uniform_int_distribution<int>(1, 4)(rng);
    for (int i = 0; i < parts; ++i) t.source += t.words[rng() % t.words.size()];
    std::shuffle(t.source.begin(), t.source.end(), rng);
  } else {
    t.source = RandomWord(rng, alphabet, 9);
  }
  t.minLength = std::uniform_int_distribution<int>(1, 3)(rng);
  t.maxLength = std::uniform_int_distribution<int>(1, 6)(rng);
  t.limits.MinWords = std::uniform_int_distribution<int>(1, 3)(rng);
  t.limits.MaxWords = std::uniform_int_distribution<int>(1, 5)(rng);
  // Usually the length limit the run would pass; sometimes another, since the
  // search's length test must behave the same either way.
  t.limits.MinWordLength = rng() % 5 == 0 ? std::uniform_int_distribution<int>(1, 3)(rng) : t.minLength;
  t.limits.KeepOrderings = rng() % 2 == 0;
  switch (rng() % 4) {
    case 0:
      t.resultLimit = 0;
      break;
    case 1:
      t.resultLimit = std::uniform_int_distribution<int>(1, 12)(rng);
      break;
    default:
      t.resultLimit = kResultLimit;
  }
  return t;
}

std::string Describe(const Trial& t) {
  std::string s = "source '" + t.source + "' lengths " + std::to_string(t.minLength) + ".." +
                  std::to_string(t.maxLength) + " words " + std::to_string(t.limits.MinWords) + ".." +
                  std::to_string(t.limits.MaxWords) + " minWordLength " +
                  std::to_string(t.limits.MinWordLength) + (t.limits.KeepOrderings ? " toista" : "") +
                  " limit " + std::to_string(t.resultLimit) + " dict:";
  for (const auto& w : t.words) s += " " + w;
  if (!t.firstParts.empty()) s += " parts:";
  for (const auto& p : t.firstParts) s += " " + p;
  return s;
}

std::string DictionaryBytes(const std::vector<std::string>& words) {
  std::string bytes;
  for (const auto& w : words) bytes += w + "\r\n";
  return bytes;
}

struct Outcome {
  std::int64_t count = 0;
  test::RecordingSink sink;
  explicit Outcome(const Trial& t, std::int64_t stopAfter = 0) : sink(stopAfter, t.resultLimit) {}
};

// The candidates of `t` in `engine`, the compounds included.
void SelectFor(const Trial& t, Engine& engine) {
  engine.LoadDictionaryFromBytes(DictionaryBytes(t.words));
  engine.SelectCandidates(t.source, t.minLength, t.maxLength);
  if (!t.firstParts.empty()) engine.AddCompounds(t.firstParts, t.minLength, t.maxLength);
}

void RunEngine(const Trial& t, Outcome& out, std::size_t searchMemory = Engine::kDefaultSearchMemory) {
  Engine engine;
  engine.SetSearchMemory(searchMemory);
  SelectFor(t, engine);
  out.count = engine.Search(t.limits, out.sink);
  // Lines given as their words' numbers: their text, from the candidates.
  for (std::size_t i = 0; i < out.sink.words.size(); ++i) {
    for (const std::int32_t number : out.sink.words[i]) {
      if (!out.sink.lines[i].empty()) out.sink.lines[i] += ' ';
      out.sink.lines[i] += engine.CandidateWord(number);
    }
  }
}

// The word list with its compounds written out, as a dictionary that held
// them would list them: its words, then each first part (of two letters or
// more) joined to each word (of two letters or more), in order, a form that
// is there already left out.
std::vector<std::string> Joined(const std::vector<std::string>& words,
                                const std::vector<std::string>& parts) {
  std::vector<std::string> all = words;
  std::set<std::string> there(words.begin(), words.end());
  for (const std::string& part : parts) {
    if (part.size() < 2) continue;
    for (const std::string& word : words) {
      if (word.size() >= 2 && there.insert(part + word).second) all.push_back(part + word);
    }
  }
  return all;
}

// The reference gets the words as the dictionary file gives them (folded),
// and with compounds the joined list.
void RunReference(const Trial& t, Outcome& out) {
  Engine loader;
  loader.LoadDictionaryFromBytes(DictionaryBytes(t.words));
  std::vector<std::string> words;
  for (std::int32_t i = 0; i < loader.WordCount(); ++i) words.emplace_back(loader.Word(i));
  if (!t.firstParts.empty()) words = Joined(words, t.firstParts);
  const auto candidates = reference::SelectCandidates(words, t.source, t.minLength, t.maxLength);
  out.count = reference::Search(candidates, t.source, t.limits, out.sink).Count;
}

// The engine's count of all anagrams of `t`, without listing them, on
// `threads` threads (shared out at once).
AnagramTotal CountEngine(const Trial& t, std::size_t searchMemory = Engine::kDefaultSearchMemory,
                         std::int32_t threads = 1) {
  Engine engine;
  engine.SetSearchMemory(searchMemory);
  SelectFor(t, engine);
  SearchLimits limits = t.limits;
  limits.Threads = threads;
  limits.OneThreadMs = 0;
  return engine.CountAll(limits);
}

// The count agrees with the plain search's full listing, with the search
// memory as given and with almost none (counted by walking, part of the way),
// on one thread and on `threads`.
void ExpectCountOfAll(const Trial& t, std::size_t littleMemory, const std::string& what,
                      std::int32_t threads = 3) {
  Trial all = t;
  all.resultLimit = 0;
  Outcome plain(all);
  RunReference(all, plain);
  const auto expected = static_cast<std::uint64_t>(plain.count);
  const AnagramTotal total = CountEngine(t);
  EXPECT_FALSE(total.Saturated) << what;
  EXPECT_EQ(total.Count, expected) << what;
  EXPECT_EQ(CountEngine(t, littleMemory).Count, expected) << what << " (little memory)";
  const AnagramTotal threaded = CountEngine(t, Engine::kDefaultSearchMemory, threads);
  EXPECT_FALSE(threaded.Saturated) << what << " (threads)";
  EXPECT_EQ(threaded.Count, expected) << what << " (threads)";
  EXPECT_EQ(CountEngine(t, littleMemory, threads).Count, expected) << what << " (threads, little memory)";
}

// A stopped run must agree with the full run up to where it stopped: its
// anagrams are the first ones of the full run, and its announcements those of
// the full run but for the last, which may come with a smaller count.
void ExpectPrefixOf(const Outcome& stopped, const Outcome& full, const std::string& what) {
  ASSERT_LE(stopped.sink.lines.size(), full.sink.lines.size()) << what;
  EXPECT_TRUE(std::equal(stopped.sink.lines.begin(), stopped.sink.lines.end(), full.sink.lines.begin()))
      << what;
  const auto& a = stopped.sink.firstLevel;
  const auto& b = full.sink.firstLevel;
  ASSERT_LE(a.size(), b.size()) << what;
  if (a.empty()) return;
  EXPECT_TRUE(std::equal(a.begin(), a.end() - 1, b.begin())) << what;
  EXPECT_LE(a.back(), b[a.size() - 1]) << what;
}

// The engine and the plain search on `t`: the same anagrams in the same order
// and the same first-level announcements. True when there were anagrams.
bool ExpectSameAsPlain(const Trial& t, const std::string& what) {
  Outcome fast(t);
  Outcome plain(t);
  RunEngine(t, fast);
  RunReference(t, plain);
  EXPECT_EQ(fast.sink.lines, plain.sink.lines) << what;
  EXPECT_EQ(fast.sink.firstLevel, plain.sink.firstLevel) << what;
  Trial threaded = t;
  threaded.limits.Threads = 2;
  threaded.limits.OneThreadMs = 0;  // (the threads at once, however short the search)
  Outcome parallel(threaded);
  RunEngine(threaded, parallel);
  EXPECT_EQ(parallel.sink.lines, plain.sink.lines) << what << " (threads)";
  EXPECT_EQ(parallel.sink.firstLevel, plain.sink.firstLevel) << what << " (threads)";
  // Written on the threads as the tool prints them: the same lines read back.
  Outcome printed(threaded);
  printed.sink.format = kUtf8Lines;
  RunEngine(threaded, printed);
  EXPECT_EQ(printed.sink.lines, plain.sink.lines) << what << " (threads, UTF-8 lines)";
  EXPECT_TRUE(printed.sink.numbersInOrder) << what << " (threads, UTF-8 lines)";
  return !fast.sink.lines.empty();
}

// Every check of one random trial: the engine's lines, announcements and
// count against the plain search's, with little memory, on threads, stopped,
// counted and by the words' numbers, and its count of all.
void ExpectAllAgree(const Trial& t, std::mt19937& rng, std::uint32_t seed, const std::string& what,
                    int& withResults) {
  Outcome fast(t);
  Outcome plain(t);
  RunEngine(t, fast);
  RunReference(t, plain);
  ASSERT_EQ(fast.sink.lines, plain.sink.lines) << what;
  ASSERT_EQ(fast.sink.firstLevel, plain.sink.firstLevel) << what;
  ASSERT_EQ(fast.count, plain.count) << what;
  EXPECT_TRUE(fast.sink.numbersInOrder) << what;
  if (!fast.sink.lines.empty()) ++withResults;

  // With almost no memory the engine falls back to walking without
  // remembering, wholly or part of the way: the same anagrams all the same.
  Outcome forgetful(t);
  RunEngine(t, forgetful, rng() % 12);
  ASSERT_EQ(forgetful.sink.lines, plain.sink.lines) << what << " (little memory)";
  ASSERT_EQ(forgetful.sink.firstLevel, plain.sink.firstLevel) << what << " (little memory)";

  ExpectCountOfAll(t, rng() % 12, what, 2 + static_cast<std::int32_t>(seed % 3));

  // On several threads: the same lines, announcements and count; stopped
  // after a few level ends (which come at other points), a prefix.
  Trial threaded = t;
  threaded.limits.Threads = 2 + static_cast<std::int32_t>(rng() % 3);
  threaded.limits.OneThreadMs = 0;
  Outcome parallel(threaded);
  RunEngine(threaded, parallel, seed % 3 == 0 ? rng() % 12 : Engine::kDefaultSearchMemory);
  ASSERT_EQ(parallel.sink.lines, plain.sink.lines) << what << " (threads)";
  ASSERT_EQ(parallel.sink.firstLevel, plain.sink.firstLevel) << what << " (threads)";
  ASSERT_EQ(parallel.count, plain.count) << what << " (threads)";
  EXPECT_TRUE(parallel.sink.numbersInOrder) << what << " (threads)";
  Outcome parallelStopped(threaded, 1 + static_cast<std::int64_t>(rng() % 3));
  RunEngine(threaded, parallelStopped);
  ExpectPrefixOf(parallelStopped, fast, what + " (threads, stopped)");
  // A sink that only counts: as many lines (the result limit included), the
  // same announcements, and lines of no text where the threads gave them.
  if (seed % 4 == 1) {
    Outcome counted(threaded);
    counted.sink.takesText = false;
    RunEngine(threaded, counted);
    ASSERT_EQ(counted.sink.lines.size(), plain.sink.lines.size()) << what << " (threads, counted)";
    for (std::size_t i = 0; i < counted.sink.lines.size(); ++i)
      ASSERT_TRUE(counted.sink.lines[i].empty() || counted.sink.lines[i] == plain.sink.lines[i])
          << what << " (threads, counted), line " << i;
    ASSERT_EQ(counted.sink.firstLevel, plain.sink.firstLevel) << what << " (threads, counted)";
    ASSERT_EQ(counted.count, plain.count) << what << " (threads, counted)";
    EXPECT_TRUE(counted.sink.numbersInOrder) << what << " (threads, counted)";
  }

  // A sink that takes the words' numbers: the same lines, on one thread and on several.
  if (seed % 4 == 2) {
    for (const Trial& numbered : {t, threaded}) {
      Outcome byNumber(numbered);
      byNumber.sink.takesWords = true;
      RunEngine(numbered, byNumber);
      ASSERT_EQ(byNumber.sink.words.size(), plain.sink.lines.size()) << what << " (numbers)";
      ASSERT_EQ(byNumber.sink.lines, plain.sink.lines) << what << " (numbers)";
      ASSERT_EQ(byNumber.sink.firstLevel, plain.sink.firstLevel) << what << " (numbers)";
      EXPECT_TRUE(byNumber.sink.numbersInOrder) << what << " (numbers)";
    }
  }

  // Written on the threads as the tool prints them (the result limit included).
  if (seed % 4 == 3) {
    Outcome printed(threaded);
    printed.sink.format = kUtf8Lines;
    RunEngine(threaded, printed);
    ASSERT_EQ(printed.sink.lines, plain.sink.lines) << what << " (threads, UTF-8 lines)";
    ASSERT_EQ(printed.count, plain.count) << what << " (threads, UTF-8 lines)";
  }

  // Cancelled after a few level ends: both stop somewhere, consistently.
  const std::int64_t k = 1 + static_cast<std::int64_t>(rng() % 6);
  Outcome fastStopped(t, k);
  Outcome plainStopped(t, k);
  RunEngine(t, fastStopped);
  RunReference(t, plainStopped);
  ExpectPrefixOf(fastStopped, fast, what + " stop after " + std::to_string(k));
  ExpectPrefixOf(plainStopped, plain, what + " stop after " + std::to_string(k));
  EXPECT_EQ(fastStopped.count, static_cast<std::int64_t>(fastStopped.sink.lines.size())) << what;
}

// Seeds 1 to 8000 in eight parts of 1000, each a test of its own, so that
// they run side by side (under the sanitizers all of them in one would take
// a quarter of an hour).
constexpr std::uint32_t kSeedsPerPart = 1000;
class Differential8000 : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(Differential8000, EngineMatchesThePlainSearch) {
  int withResults = 0;
  const std::uint32_t firstSeed = GetParam() * kSeedsPerPart + 1;
  for (std::uint32_t seed = firstSeed; seed < firstSeed + kSeedsPerPart; ++seed) {
    std::mt19937 rng(seed);
    const Trial t = RandomTrial(rng);
    const std::string what = "seed " + std::to_string(seed) + ": " + Describe(t);
    ExpectAllAgree(t, rng, seed, what, withResults);
    if (HasFatalFailure()) return;
  }
  // The random cases must exercise the search, not just empty candidate
  // lists: more than 1500 of the 8000 with anagrams, as many in each part.
  EXPECT_GT(withResults, 1500 / 8) << withResults << " with anagrams";
}

INSTANTIATE_TEST_SUITE_P(Seeds, Differential8000, ::testing::Range(std::uint32_t{0}, std::uint32_t{8}),
                         [](const auto& info) {
                           return "From" + std::to_string(info.param * kSeedsPerPart + 1);
                         });

// A random trial with compounds: a few first parts (now and then a word of
// the dictionary, one letter long, or given twice) and a source that is
// mostly made of parts and words, so that compounds fit it.
Trial RandomCompoundTrial(std::mt19937& rng) {
  Trial t = RandomTrial(rng);
  const std::string alphabet = "abcd";
  const int parts = std::uniform_int_distribution<int>(1, 6)(rng);
  for (int i = 0; i < parts; ++i) {
    switch (rng() % 6) {
      case 0:
        if (!t.words.empty()) {
          t.firstParts.push_back(t.words[rng() % t.words.size()]);
          break;
        }
        [[fallthrough]];
      case 1:
        if (!t.firstParts.empty()) {
          t.firstParts.push_back(t.firstParts[rng() % t.firstParts.size()]);
          break;
        }
        [[fallthrough]];
      default:
        t.firstParts.push_back(RandomWord(rng, alphabet, 3));
    }
  }
  if (!t.words.empty() && rng() % 5 != 0) {
    t.source.clear();
    const int pieces = std::uniform_int_distribution<int>(1, 3)(rng);
    for (int i = 0; i < pieces; ++i) {
      if (i == 0 || rng() % 2 == 0) t.source += t.firstParts[rng() % t.firstParts.size()];
      t.source += t.words[rng() % t.words.size()];
    }
    std::shuffle(t.source.begin(), t.source.end(), rng);
  }
  // Longer words than the plain trials allow, so that compounds are made.
  t.maxLength = std::uniform_int_distribution<int>(2, 9)(rng);
  return t;
}

// With compounds: seeds 1 to 3000 in three parts, every check of the plain
// trials against the plain search over the joined list.
class DifferentialCompounds : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(DifferentialCompounds, EngineMatchesThePlainSearchOverTheJoinedList) {
  int withResults = 0, withCompounds = 0;
  const std::uint32_t firstSeed = GetParam() * kSeedsPerPart + 1;
  for (std::uint32_t seed = firstSeed; seed < firstSeed + kSeedsPerPart; ++seed) {
    std::mt19937 rng(seed);
    const Trial t = RandomCompoundTrial(rng);
    const std::string what = "seed " + std::to_string(seed) + ": " + Describe(t);
    Engine engine;
    SelectFor(t, engine);
    for (std::int32_t i = 0; i < engine.CandidateCount(); ++i) {
      if (engine.CandidateFirstPartLength(i) > 0) {
        ++withCompounds;
        break;
      }
    }
    ExpectAllAgree(t, rng, seed, what, withResults);
    if (HasFatalFailure()) return;
  }
  // Compounds are made and found: the trials must exercise them.
  EXPECT_GT(withCompounds, 300) << withCompounds << " with compounds";
  EXPECT_GT(withResults, 200) << withResults << " with anagrams";
}

INSTANTIATE_TEST_SUITE_P(Seeds, DifferentialCompounds, ::testing::Range(std::uint32_t{0}, std::uint32_t{3}),
                         [](const auto& info) {
                           return "From" + std::to_string(info.param * kSeedsPerPart + 1);
                         });

}  // namespace
}  // namespace kl

namespace kl {
namespace {

// Sources with many different letters (any byte), so that the letter counts
// take several machine words, also more than the search has fast paths for.
TEST(Differential, ManyDifferentLetters) {
  int withResults = 0;
  for (std::uint32_t seed = 1; seed <= 800; ++seed) {
    std::mt19937 rng(seed);
    const int letters = std::uniform_int_distribution<int>(20, 200)(rng);
    std::string alphabet;
    // Any byte but the two that end a line or the file.
    for (int b = 1; static_cast<int>(alphabet.size()) < letters; ++b) {
      if (b != 13 && b != 26) alphabet += static_cast<char>(b);
    }
    std::shuffle(alphabet.begin(), alphabet.end(), rng);
    Trial t;
    // Pieces of a long word made of the alphabet, and a few words besides.
    std::string whole = alphabet;
    for (int extra = static_cast<int>(rng() % 20); extra > 0; --extra)
      whole += alphabet[rng() % alphabet.size()];
    std::shuffle(whole.begin(), whole.end(), rng);
    // Cut into as many pieces as an anagram may have words, so that there is one.
    t.limits.MaxWords = std::uniform_int_distribution<int>(2, 6)(rng);
    std::vector<std::size_t> cuts = {0, whole.size()};
    for (int k = 1; k < t.limits.MaxWords; ++k) cuts.push_back(rng() % whole.size());
    std::sort(cuts.begin(), cuts.end());
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
      if (cuts[k + 1] > cuts[k]) t.words.push_back(whole.substr(cuts[k], cuts[k + 1] - cuts[k]));
    }
    for (int extra = static_cast<int>(rng() % 6); extra > 0; --extra) {
      t.words.push_back(RandomWord(rng, alphabet, 30));
      if (rng() % 2 == 0) t.words.push_back(t.words[rng() % t.words.size()]);
    }
    std::shuffle(t.words.begin(), t.words.end(), rng);
    t.source = whole;
    t.minLength = 1;
    t.maxLength = 128;
    t.limits.MinWords = 1;
    t.limits.MinWordLength = 1;
    t.limits.KeepOrderings = rng() % 2 == 0;
    const std::string what = "seed " + std::to_string(seed) + ", " + std::to_string(letters) + " letters";
    if (ExpectSameAsPlain(t, what)) ++withResults;
    ExpectCountOfAll(t, rng() % 40, what);
    if (HasFailure()) return;
  }
  EXPECT_GT(withResults, 150);
}

// Dictionaries of a few hundred words, so that sets of candidates take
// several machine words and the pairs of the last two words are many.
TEST(Differential, LargerDictionaries) {
  int withResults = 0;
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    const std::string alphabets[] = {"abcdef", "abcdefg", "aabcdef"};
    const std::string& alphabet = alphabets[rng() % 3];
    Trial t;
    const int count = std::uniform_int_distribution<int>(64, 160)(rng);
    for (int i = 0; i < count; ++i) t.words.push_back(RandomWord(rng, alphabet, 4));
    const int parts = std::uniform_int_distribution<int>(2, 3)(rng);
    for (int i = 0; i < parts; ++i) t.source += t.words[rng() % t.words.size()];
    std::shuffle(t.source.begin(), t.source.end(), rng);
    t.limits.MinWords = std::uniform_int_distribution<int>(1, 2)(rng);
    t.limits.MaxWords = std::uniform_int_distribution<int>(3, 4)(rng);
    t.limits.MinWordLength = 1;
    t.limits.KeepOrderings = rng() % 4 == 0;
    const std::string what = "seed " + std::to_string(seed) + ": " + Describe(t);
    if (ExpectSameAsPlain(t, what)) ++withResults;
    ExpectCountOfAll(t, rng() % 200, what);
    if (HasFailure()) return;
  }
  EXPECT_GT(withResults, 40);
}

// Compounds from a few hundred words and dozens of first parts, so that the
// candidates run to thousands and take many kilobytes (their store grows
// while they are made).
TEST(Differential, LargerCompoundLists) {
  int withResults = 0;
  std::int32_t mostCandidates = 0;
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    std::mt19937 rng(seed);
    const std::string alphabet = seed % 2 == 0 ? "abcdef" : "aabcde";
    Trial t;
    const int count = std::uniform_int_distribution<int>(80, 120)(rng);
    for (int i = 0; i < count; ++i) t.words.push_back(RandomWord(rng, alphabet, 4));
    const int parts = std::uniform_int_distribution<int>(20, 50)(rng);
    for (int i = 0; i < parts; ++i) t.firstParts.push_back(RandomWord(rng, alphabet, 3));
    for (int i = 0; i < 3; ++i)
      t.source += t.firstParts[rng() % t.firstParts.size()] + t.words[rng() % t.words.size()];
    std::shuffle(t.source.begin(), t.source.end(), rng);
    t.minLength = 1;
    t.maxLength = 8;
    t.limits.MinWords = 1;
    t.limits.MaxWords = 2;
    t.limits.MinWordLength = 1;
    t.limits.KeepOrderings = rng() % 4 == 0;
    t.resultLimit = 0;
    Engine engine;
    SelectFor(t, engine);
    mostCandidates = std::max(mostCandidates, engine.CandidateCount());
    const std::string what = "seed " + std::to_string(seed) + ": " + Describe(t);
    if (ExpectSameAsPlain(t, what)) ++withResults;
    ExpectCountOfAll(t, rng() % 200, what);
    if (HasFailure()) return;
  }
  EXPECT_GT(withResults, 5);
  EXPECT_GT(mostCandidates, 1000);
}

}  // namespace
}  // namespace kl
