// Dictionary loading against reading the same file into memory in one pass.
//
//   kl_bench_load [FILE] [LINES]
//
// Writes FILE (default: a temporary file) with LINES (default 1,000,000)
// CR LF lines of random words, some in capitals, some empty, some too long,
// then times, in this one process, reading the whole file into memory and
// LoadDictionary, each the best of several runs, and reports the ratio and
// the process's peak resident memory.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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
  std::string bytes;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  ::lseek(fd, 0, SEEK_SET);
  bytes.resize(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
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
  const std::string path = argc > 1 ? argv[1] : "/tmp/kl_bench_load.dic";
  const long lines = argc > 2 ? std::atol(argv[2]) : 1000000;
  WriteDictionary(path, lines);
  const long rssBefore = PeakRssKb();

  constexpr int kRuns = 7;
  double bestLoad = 1e9;
  std::int32_t words = 0;
  {
    kl::Engine engine;
    for (int i = 0; i < kRuns; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const kl::LoadResult result = engine.LoadDictionary(path);
      bestLoad = std::min(bestLoad, Seconds(std::chrono::steady_clock::now() - start));
      if (result.Status != kl::LoadStatus::Ok) return 1;
      words = engine.WordCount();
    }
  }
  const long rssAfterLoad = PeakRssKb();

  double bestRead = 1e9;
  std::size_t bytes = 0;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    bytes = ReadIntoMemory(path);
    bestRead = std::min(bestRead, Seconds(std::chrono::steady_clock::now() - start));
  }

  std::printf("file: %s, %ld lines, %zu bytes, %d words kept\n", path.c_str(), lines, bytes, words);
  std::printf("read into memory: %.2f ms (best of %d)\n", bestRead * 1e3, kRuns);
  std::printf("LoadDictionary:   %.2f ms (best of %d)\n", bestLoad * 1e3, kRuns);
  std::printf("ratio: %.2f (limit 5)\n", bestLoad / bestRead);
  std::printf("peak RSS: %.1f MB before loading, %.1f MB after loading (limit 120 MB)\n", rssBefore / 1024.0,
              rssAfterLoad / 1024.0);
  return 0;
}
