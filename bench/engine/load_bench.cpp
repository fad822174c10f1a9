// Dictionary loading against reading the same file into memory in one pass,
// and candidate selection on the loaded words.
//
//   kl_bench_load [FILE] [LINES]
//   kl_bench_load --file DICTIONARY [LETTERS]
//
// The first form writes FILE (default: a temporary file) with LINES (default
// 1,000,000) CR LF lines of random words, some in capitals, some empty, some
// too long; the second takes an existing dictionary as it is (suomi.dic). Then
// it times, in this one process, reading the whole file into memory and
// LoadDictionary: the first of each (into memory the process never had, as at
// the program's start) and the best of several more (with the allocator told
// to keep freed memory, so that neither side pays for fresh pages again). It
// reports both ratios and the process's peak resident memory, and the best
// time of SelectCandidates for LETTERS (default "suomentasavallanpresidentti")
// with word lengths 1 to 36.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace {

void WriteDictionary(const std::string& path, long lines) {
  std::ofstream out(path, std::ios::binary);
  std::mt19937 rng(20261218);
  std::uniform_int_distribution<int> length(1, 14);
  std::uniform_int_distribution<int> letter(0, 28);
  const char* letters = "abcdefghijklmnopqrstuvwxyz\xE4\xF6\xE5";
  std::string buffer;
  for (long i = 0; i < lines; ++i) {
    const int kind = static_cast<int>(rng() % 100);
    if (kind == 0) {
      // an empty line
    } else if (kind == 1) {
      buffer.append(140, 'x');  // too long: skipped
    } else {
      for (int n = length(rng); n > 0; --n) {
        char c = letters[letter(rng)];
        if (kind < 10 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        buffer += c;
      }
    }
    buffer += "\r\n";
    if (buffer.size() > (1 << 16)) {
      out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      buffer.clear();
    }
  }
  out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// One pass of reading the file into memory: the least a loader must do.
std::size_t ReadIntoMemory(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) std::exit(1);
  const auto size = static_cast<std::size_t>(::lseek(fd, 0, SEEK_END));
  ::lseek(fd, 0, SEEK_SET);
  auto bytes = std::make_unique_for_overwrite<char[]>(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, bytes.get() + done, size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return done;
}

long PeakRssKb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const bool existing = argc > 2 && std::string(argv[1]) == "--file";
  const std::string path = existing ? argv[2] : argc > 1 ? argv[1] : "/tmp/kl_bench_load.dic";
  const long lines = existing ? 0 : argc > 2 ? std::atol(argv[2]) : 1000000;
  const std::string letters = existing && argc > 3 ? argv[3] : "suomentasavallanpresidentti";
  if (!existing) WriteDictionary(path, lines);
  const long rssBefore = PeakRssKb();

#if defined(__GLIBC__)
  // Freed blocks stay with the process for the repeated runs (both sides).
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
  constexpr int kRuns = 9;
  double firstRead = 0;
  double firstLoad = 0;
  double bestRead = 1e9;
  double bestLoad = 1e9;
  std::size_t bytes = 0;
  std::int32_t words = 0;
  std::int32_t candidates = 0;
  double bestSelect = 1e9;
  long rssAfterLoad = 0;
  {
    auto start = std::chrono::steady_clock::now();
    bytes = ReadIntoMemory(path);
    firstRead = Seconds(std::chrono::steady_clock::now() - start);
    kl::Engine engine;
    start = std::chrono::steady_clock::now();
    if (engine.LoadDictionary(path).Status != kl::LoadStatus::Ok) return 1;
    firstLoad = Seconds(std::chrono::steady_clock::now() - start);
    rssAfterLoad = PeakRssKb();
    for (int i = 0; i < kRuns; ++i) {
      start = std::chrono::steady_clock::now();
      bytes = ReadIntoMemory(path);
      bestRead = std::min(bestRead, Seconds(std::chrono::steady_clock::now() - start));
      start = std::chrono::steady_clock::now();
      const kl::LoadResult result = engine.LoadDictionary(path);
      bestLoad = std::min(bestLoad, Seconds(std::chrono::steady_clock::now() - start));
      if (result.Status != kl::LoadStatus::Ok) return 1;
      words = engine.WordCount();
    }
    for (int i = 0; i < kRuns; ++i) {
      start = std::chrono::steady_clock::now();
      candidates = engine.SelectCandidates(letters, 1, 36);
      bestSelect = std::min(bestSelect, Seconds(std::chrono::steady_clock::now() - start));
    }
  }

  if (existing) {
    std::printf("file: %s, %zu bytes, %d words kept\n", path.c_str(), bytes, words);
  } else {
    std::printf("file: %s, %ld lines, %zu bytes, %d words kept\n", path.c_str(), lines, bytes, words);
  }
  std::printf("first run:   read into memory %.2f ms, LoadDictionary %.2f ms, ratio %.2f\n", firstRead * 1e3,
              firstLoad * 1e3, firstLoad / firstRead);
  std::printf("best of %d:   read into memory %.2f ms, LoadDictionary %.2f ms, ratio %.2f\n", kRuns,
              bestRead * 1e3, bestLoad * 1e3, bestLoad / bestRead);
  std::printf("(limit: ratio 5)\n");
  std::printf("best of %d:   SelectCandidates(\"%s\", 1, 36) %.3f ms, %d candidates\n", kRuns,
              letters.c_str(), bestSelect * 1e3, candidates);
  // The same from the dictionary's prepared form, in a cache folder of its own.
  {
    const std::string cache = (std::filesystem::temp_directory_path() / "kl_bench_load_cache").string();
    kl::Engine engine;
    engine.LoadDictionary(path, cache);  // makes it
    double bestOpen = 1e9;
    double bestPreparedSelect = 1e9;
    std::int32_t preparedCandidates = 0;
    bool fromCache = false;
    for (int i = 0; i < kRuns; ++i) {
      auto start = std::chrono::steady_clock::now();
      fromCache = engine.LoadDictionary(path, cache).FromCache;
      bestOpen = std::min(bestOpen, Seconds(std::chrono::steady_clock::now() - start));
      start = std::chrono::steady_clock::now();
      preparedCandidates = engine.SelectCandidates(letters, 1, 36);
      bestPreparedSelect = std::min(bestPreparedSelect, Seconds(std::chrono::steady_clock::now() - start));
    }
    std::printf(
        "best of %d:   prepared form%s: LoadDictionary %.3f ms, SelectCandidates %.3f ms, %d candidates\n",
        kRuns, fromCache ? "" : " (NOT USED)", bestOpen * 1e3, bestPreparedSelect * 1e3, preparedCandidates);
  }
  std::printf("peak RSS: %.1f MB before loading, %.1f MB after the first load (limit 120 MB)\n",
              rssBefore / 1024.0, rssAfterLoad / 1024.0);
  return 0;
}
