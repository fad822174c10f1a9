// The engine's search against the plain reference search, on the same
// candidates, in both settings of keeping orderings.
//
//   kl_bench_search DICTIONARY [PHRASE MAXWORDS]...
//
// DICTIONARY is read as the program reads it (CR or CR LF line ends). Without
// cases, a built-in list is used, chosen so that the reference needs more than
// a second with the word list of the wordplay package (see bench/peers).
// Both searches must give the same anagrams in the same order; the program
// checks that by a hash of every line and the count.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "reference/reference.h"

namespace {

class CountingSink final : public kl::SearchSink {
public:
  bool OnFirstLevelCandidate(std::int64_t resultCount) override {
    hash = hash * 31 + static_cast<std::uint64_t>(resultCount);
    return true;
  }
  bool OnAnagram(std::int64_t, std::string_view text) override {
    for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    hash = (hash ^ 0xFF) * 0x100000001B3ull;
    ++lines;
    return true;
  }
  bool OnLevelEnd() override { return true; }
  std::uint64_t hash = 0xCBF29CE484222325ull;
  std::int64_t lines = 0;
};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kl_bench_search DICTIONARY [PHRASE MAXWORDS]...\n");
    return 2;
  }
  kl::Engine engine;
  if (engine.LoadDictionary(argv[1]).Status != kl::LoadStatus::Ok) {
    std::fprintf(stderr, "cannot load %s\n", argv[1]);
    return 1;
  }
  std::vector<std::string> words;
  for (std::int32_t i = 0; i < engine.WordCount(); ++i) words.emplace_back(engine.Word(i));

  std::vector<std::pair<std::string, int>> cases;
  for (int i = 2; i + 1 < argc; i += 2) cases.emplace_back(argv[i], std::atoi(argv[i + 1]));
  if (cases.empty()) {
    cases = {{"electionresults", 3}, {"williamshakespeare", 3}, {"madonnaciccone", 5}};
  }

  bool allSame = true;
  std::printf("%-22s %5s %6s %10s %10s %12s %8s\n", "phrase", "words", "keep", "results", "engine ms",
              "reference ms", "speed-up");
  for (const auto& [phrase, maxWords] : cases) {
    for (const bool keepOrderings : {false, true}) {
      kl::SearchLimits limits;
      limits.MinWords = 1;
      limits.MaxWords = maxWords;
      limits.MinWordLength = 1;
      limits.KeepOrderings = keepOrderings;

      CountingSink fast;
      auto start = std::chrono::steady_clock::now();
      engine.SelectCandidates(phrase, 1, 36);
      engine.Search(limits, fast);
      const double engineSeconds = Seconds(std::chrono::steady_clock::now() - start);

      CountingSink plain;
      start = std::chrono::steady_clock::now();
      const auto candidates = kl::reference::SelectCandidates(words, phrase, 1, 36);
      kl::reference::Search(candidates, phrase, limits, plain);
      const double referenceSeconds = Seconds(std::chrono::steady_clock::now() - start);

      const bool same = fast.hash == plain.hash && fast.lines == plain.lines;
      allSame = allSame && same;
      std::printf("%-22s %5d %6s %10lld %10.2f %12.1f %7.0fx%s\n", phrase.c_str(), maxWords,
                  keepOrderings ? "yes" : "no", static_cast<long long>(fast.lines), engineSeconds * 1e3,
                  referenceSeconds * 1e3, referenceSeconds / engineSeconds,
                  same ? "" : "  DIFFERENT RESULTS");
      std::fflush(stdout);
    }
  }
  return allSame ? 0 : 1;
}
