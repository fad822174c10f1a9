// How soon the search gives its first line, how long the whole run takes and
// how long counting every anagram without listing them (CountAll) takes, in
// one process, on a dictionary the program would read.
//
//   kl_bench_first [--no-full | --no-count | --first-only] [--keep-orderings] [--repeat N] [--memory ENTRIES]
//   DICTIONARY [PHRASE MAXWORDS]...
//
// PHRASE's non-letters (spaces) are dropped, as the run drops them. For each
// case it prints the milliseconds from the start of the search to its first
// announcement (the set-up), to its first
// anagram (the sink stopping there, as `--limit 1` does), the whole run's
// lines and milliseconds (the best of N runs with --repeat N; none with
// --no-full or --first-only), and CountAll's
// total and milliseconds (unless --no-count or --first-only); the count must equal the
// lines listed.

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

class Sink final : public kl::SearchSink {
public:
  explicit Sink(std::int64_t limit) : limit_(limit) {}
  bool OnFirstLevelCandidate(std::int64_t) override {
    if (!announced) {
      announced = true;
      ready = Clock::now();
    }
    return true;
  }
  bool OnAnagram(std::int64_t count, std::string_view text) override {
    if (count == 1) first = Clock::now();
    for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    hash = (hash ^ 0xFF) * 0x100000001B3ull;
    ++lines;
    return limit_ == 0 || count < limit_;
  }
  bool OnLevelEnd() override { return true; }
  Clock::time_point first{};
  Clock::time_point ready{};  // the first announcement: the search's set-up done
  bool announced = false;
  std::uint64_t hash = 0xCBF29CE484222325ull;
  std::int64_t lines = 0;

private:
  std::int64_t limit_;
};

}  // namespace

int main(int argc, char** argv) {
  bool full = true;
  bool count = true;
  int repeat = 1;
  bool keepOrderings = false;
  std::size_t memory = kl::Engine::kDefaultSearchMemory;
  int arg = 1;
  for (; arg < argc && argv[arg][0] == '-'; ++arg) {
    const std::string_view flag = argv[arg];
    if (flag == "--no-full") {
      full = false;
    } else if (flag == "--no-count") {
      count = false;
    } else if (flag == "--first-only") {
      full = false;
      count = false;
    } else if (flag == "--keep-orderings" || flag == "--toista") {  // (the older name kept for scripts)
      keepOrderings = true;
    } else if (flag == "--repeat" && arg + 1 < argc) {
      repeat = std::atoi(argv[++arg]);
    } else if (flag == "--memory" && arg + 1 < argc) {
      memory = std::strtoull(argv[++arg], nullptr, 10);
    }
  }
  if (arg >= argc) {
    std::fprintf(stderr,
                 "usage: kl_bench_first [--no-full | --no-count | --first-only] [--keep-orderings] [--repeat "
                 "N] [--memory "
                 "ENTRIES] DICTIONARY "
                 "[PHRASE MAXWORDS]...\n");
    return 2;
  }
  kl::Engine engine;
  engine.SetSearchMemory(memory);
  if (engine.LoadDictionary(argv[arg]).Status != kl::LoadStatus::Ok) {
    std::fprintf(stderr, "cannot load %s\n", argv[arg]);
    return 1;
  }
  bool allSame = true;
  std::printf("%-30s %5s %9s %10s %12s %14s %10s %20s %9s\n", "phrase", "words", "set-up ms", "first ms",
              "lines", "full ms", "candidates", "count-all", "count ms");
  for (int i = arg + 1; i + 1 < argc; i += 2) {
    std::string letters;
    for (const char* p = argv[i]; *p != 0; ++p) {
      if (*p != ' ' && *p != '-') letters += *p;
    }
    kl::SearchLimits limits;
    limits.MinWords = 1;
    limits.MaxWords = std::atoi(argv[i + 1]);
    limits.MinWordLength = 1;
    limits.KeepOrderings = keepOrderings;
    const std::int32_t candidates = engine.SelectCandidates(letters, 1, 36);

    Sink one(1);
    const auto start = Clock::now();
    engine.Search(limits, one);
    const double firstMs = one.lines > 0 ? Ms(one.first - start) : -1;
    const double setUpMs = one.announced ? Ms(one.ready - start) : -1;

    Sink all(0);
    double fullMs = -1;
    for (int r = 0; full && r < repeat; ++r) {
      all = Sink(0);
      const auto t = Clock::now();
      engine.Search(limits, all);
      const double ms = Ms(Clock::now() - t);
      if (fullMs < 0 || ms < fullMs) fullMs = ms;
    }
    const auto t = Clock::now();
    const kl::AnagramTotal total = count ? engine.CountAll(limits) : kl::AnagramTotal{};
    const double countMs = count ? Ms(Clock::now() - t) : -1;
    const bool same =
        !full || !count || (!total.Saturated && total.Count == static_cast<std::uint64_t>(all.lines));
    allSame = allSame && same;
    std::printf("%-30s %5d %9.2f %10.2f %12lld %14.1f %10d %19llu%s %9.2f%s\n", argv[i], limits.MaxWords,
                setUpMs, firstMs, static_cast<long long>(full ? all.lines : -1), fullMs, candidates,
                static_cast<unsigned long long>(total.Count), total.Saturated ? "+" : " ", countMs,
                same ? "" : "  COUNT DIFFERS");
    std::fflush(stdout);
  }
  return allSame ? 0 : 1;
}
