// A dictionary that is a folder, missing, unreadable, binary, of a million
// lines or of very long lines, or one that memory cannot hold: the not-found
// message, the read error or std::bad_alloc, and the program stays usable
// afterwards (a run is refused cleanly, and a good dictionary loads and runs
// in the same engine).

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "faults_common.h"
#include "headless_window.h"
#include "model.h"
#include "run/generation_run.h"

// Memory that runs out on demand: while the countdown runs, the allocation
// that brings it to 0 fails as an exhausted heap would.
namespace {
std::atomic<long> allocationsBeforeFailure{0};
}

void* operator new(std::size_t size) {
  if (allocationsBeforeFailure.load() > 0 && --allocationsBeforeFailure == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The array forms too: under AddressSanitizer its own new[] would otherwise
// take them, and the word store's blocks would never run out.
void* operator new[](std::size_t size) {
  return ::operator new(size);
}
// (The compiler sees the replaced pair as malloc and free behind new and delete.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace kl {
namespace {

using faults::TempDir;

#ifndef _WIN32
// The large dictionaries made here would each leave a prepared form in the
// user's cache folder: the tests keep theirs in a folder of their own.
const TempDir cacheHome;
const bool cacheHomeSet = ::setenv("XDG_CACHE_HOME", cacheHome.Path().c_str(), 1) == 0;
#endif
using faults::WriteFile;
using Message = HeadlessWindow::Message;
using Kind = HeadlessWindow::MessageKind;

// After a failed or odd load the same engine must still answer a run and take
// a good dictionary: the start button refuses without words, then a real list
// loads and gives its anagrams.
void ExpectStillUsable(Engine& engine, const TempDir& dir) {
  Request request;  // the window's defaults: lengths 2 to 12, 1 to 2 words
  request.SourceText = "kissa";
  if (engine.WordCount() == 0) {
    HeadlessWindow window;
    GenerationRun run(engine, window);
    window.SetSourceText("kissa");
    run.Start(request);
    ASSERT_EQ(window.Messages(), (std::vector<Message>{{Kind::Error, "Sanoja ei ole ladattu!"}}));
  }
  WriteFile(dir.Path() / "hyva.dic", "sika\r\nkissa\r\nkas\r\nsa\r\nis\r\n");
  HeadlessWindow window;
  ASSERT_FALSE(LoadDictionary(engine, dir.Folder(), "hyva.dic", window));
  EXPECT_EQ(window.StatusText(kStatusPanelWords), "5 sanaa muistissa");
  GenerationRun run(engine, window);
  window.SetSourceText("kissa");
  run.Start(request);
  EXPECT_EQ(window.Rows(), (std::vector<std::string>{"kissa", "kas is"}));
  EXPECT_TRUE(window.StartEnabled());
}

struct NotFoundCase {
  const char* Name;
  std::function<void(const TempDir&)> Make;  // makes what lies at dir/"sanasto.dic"
};

void PrintTo(const NotFoundCase& c, std::ostream* os) {
  *os << c.Name;
}

class DictionaryNotFound : public ::testing::TestWithParam<NotFoundCase> {};

TEST_P(DictionaryNotFound, ShowsTheMessageAndStaysUsable) {
  TempDir dir;
  GetParam().Make(dir);
  Engine engine;
  engine.LoadDictionaryFromBytes("vanha\r\nlista\r\n");  // a load replaces what was there
  HeadlessWindow window;
  const auto error = LoadDictionary(engine, dir.Folder(), "sanasto.dic", window);
  EXPECT_FALSE(error);
  EXPECT_EQ(window.Messages(),
            (std::vector<Message>{{Kind::Plain, DictionaryNotFoundMessage("sanasto.dic")}}));
  EXPECT_EQ(window.StatusText(kStatusPanelWords), "0 words loaded");
  EXPECT_EQ(engine.WordCount(), 0);
  ExpectStillUsable(engine, dir);
}

std::vector<NotFoundCase> NotFoundCases() {
  std::vector<NotFoundCase> cases = {
      {"Missing", [](const TempDir&) {}},
      {"Folder", [](const TempDir& d) { std::filesystem::create_directory(d.Path() / "sanasto.dic"); }},
  };
#ifndef _WIN32  // links need a privilege there
  cases.push_back({"DanglingLink", [](const TempDir& d) {
                     std::filesystem::create_symlink(d.Path() / "ei-ole", d.Path() / "sanasto.dic");
                   }});
  cases.push_back({"LinkToFolder", [](const TempDir& d) {
                     std::filesystem::create_directory(d.Path() / "kansio");
                     std::filesystem::create_directory_symlink(d.Path() / "kansio", d.Path() / "sanasto.dic");
                   }});
#endif
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Faults, DictionaryNotFound, ::testing::ValuesIn(NotFoundCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// Reading /proc/self/mem at offset 0 fails with EIO, for root too: a file
// that exists and opens but cannot be read.
TEST(DictionaryReadError, IsPassedUpWithTheSystemsTextAndNothingShown) {
  if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc here";
  TempDir dir;
  Engine engine;
  HeadlessWindow window;
  const auto error = LoadDictionary(engine, "/proc/self/", "mem", window);
  ASSERT_TRUE(error) << "a read that fails with EIO was taken for the end of the file";
  EXPECT_EQ(error->Code, EIO);
  EXPECT_FALSE(error->Text.empty());
  std::printf("read error text: %s\n", error->Text.c_str());
  EXPECT_TRUE(window.Messages().empty());
  EXPECT_EQ(window.StatusText(kStatusPanelWords), "0 words loaded");
  EXPECT_EQ(engine.WordCount(), 0);
  ExpectStillUsable(engine, dir);
}

TEST(DictionaryOddContent, BinaryBytesLoadAsTheirLines) {
  TempDir dir;
  std::mt19937 random(20261218);
  std::string bytes(1 << 20, '\0');
  for (char& c : bytes) c = static_cast<char>(random() % 256);
  WriteFile(dir.Path() / "binaari.dic", bytes);
  const auto expected = model::LoadWords(bytes);
  Engine engine;
  HeadlessWindow window;
  EXPECT_FALSE(LoadDictionary(engine, dir.Folder(), "binaari.dic", window));
  EXPECT_EQ(engine.WordCount(), static_cast<std::int32_t>(expected.size()));
  EXPECT_EQ(window.StatusText(kStatusPanelWords), std::to_string(expected.size()) + " sanaa muistissa");
  EXPECT_TRUE(window.Messages().empty());
  ExpectStillUsable(engine, dir);
}

// Large texts of random pieces, read across many blocks, against the plain
// model: some code page 1252, some UTF-8 throughout, some with LF line ends
// only, and some that change their mind late (a CR or a code page 1252 byte
// far into the file).
TEST(DictionaryOddContent, LargeRandomTextsReadAsTheModelReadsThem) {
  const std::vector<std::string> ascii = {
      "sana", "Kissa", "a", "", std::string(127, 'x'), std::string(300, 'y')};
  const std::vector<std::string> utf8 = {"\xC3\xA4", "\xC3\x96",         "\xE2\x82\xAC",
                                         "\xCE\xA9", "\xF0\x9F\x98\x80", std::string(200, 'z') + "\xC3\xA4"};
  std::mt19937 random(1312);
  for (int trial = 0; trial < 24; ++trial) {
    const bool lineFeeds = trial % 2 == 0;
    const bool useUtf8 = trial % 4 < 2;
    std::string bytes = trial % 8 == 0 ? "\xEF\xBB\xBF" : "";
    const std::size_t size = (std::size_t{1} << 18) * (1 + random() % 4) + random() % 1000;
    while (bytes.size() < size) {
      bytes += ascii[random() % ascii.size()];
      if (useUtf8 && random() % 3 == 0) bytes += utf8[random() % utf8.size()];
      if (!useUtf8 && random() % 3 == 0) bytes += "\xE4";
      bytes += lineFeeds ? "\n" : random() % 2 ? "\r\n" : "\r";
    }
    if (lineFeeds && trial % 3 == 1) bytes += "\r";  // a CR at the very end
    if (useUtf8 && trial % 3 == 0) bytes += "\xE4";  // a code page 1252 byte at the very end
    const model::Reading expected = model::ReadDictionary(bytes);
    Engine engine;
    const LoadResult result = engine.LoadDictionaryFromBytes(bytes);
    std::vector<std::string> words;
    for (std::int32_t i = 0; i < engine.WordCount(); ++i) words.emplace_back(engine.Word(i));
    ASSERT_EQ(words, expected.Words) << "trial " << trial;
    EXPECT_EQ(result.Reading.Utf8, expected.Utf8) << "trial " << trial;
    EXPECT_EQ(result.Reading.LfLineEnds, expected.LfLineEnds) << "trial " << trial;
    EXPECT_EQ(result.Reading.SkippedWords, expected.SkippedWords) << "trial " << trial;
  }
}

TEST(DictionaryOddContent, AMillionLines) {
  TempDir dir;
  std::string bytes;
  bytes.reserve(12'000'000);
  for (int i = 0; i < 1'000'000; ++i) bytes += "sana" + std::to_string(i) + "\r\n";
  WriteFile(dir.Path() / "suuri.dic", bytes);
  Engine engine;
  HeadlessWindow window;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(LoadDictionary(engine, dir.Folder(), "suuri.dic", window));
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  std::printf("1,000,000 lines loaded in %lld ms\n", static_cast<long long>(ms));
  EXPECT_EQ(engine.WordCount(), 1'000'000);
  EXPECT_EQ(window.StatusText(kStatusPanelWords), "1000000 sanaa muistissa");
  ExpectStillUsable(engine, dir);
}

TEST(DictionaryOddContent, LinesOfAHundredThousandBytesAreSkipped) {
  TempDir dir;
  const std::string longLine(100'000, 'a');
  std::string bytes;
  for (int i = 0; i < 50; ++i) bytes += longLine + "\r\nsana\r\n" + longLine + "\n" + longLine + "\r";
  bytes += longLine;  // the last, without a line end
  WriteFile(dir.Path() / "pitka.dic", bytes);
  Engine engine;
  HeadlessWindow window;
  EXPECT_FALSE(LoadDictionary(engine, dir.Folder(), "pitka.dic", window));
  EXPECT_EQ(engine.WordCount(), 50);
  EXPECT_EQ(window.StatusText(kStatusPanelWords), "50 sanaa muistissa");
  ExpectStillUsable(engine, dir);
}

// Memory runs out at each allocation of a load in turn: the load ends in
// std::bad_alloc and leaves the engine without words (never a part-built or
// broken list), ready for the next load. One file is read again from the
// start when it turns out not to be UTF-8 after all.
class DictionaryOutOfMemory : public ::testing::TestWithParam<bool> {};

TEST_P(DictionaryOutOfMemory, LeavesNoWordsAndTheEngineUsable) {
  TempDir dir;
  std::string bytes;
  for (int i = 0; i < 100'000; ++i)
    bytes += (GetParam() ? "s\xC3\xA4na" : "sana") + std::to_string(i) + "\r\n";
  if (GetParam()) bytes += "\xE4iti\r\n";  // code page 1252 after all
  WriteFile(dir.Path() / "suuri.dic", bytes);
  const std::int32_t words = 100'000 + (GetParam() ? 1 : 0);
  const std::string path = (dir.Path() / "suuri.dic").string();
  int failures = 0;
  for (long failAt = 1;; ++failAt) {
    Engine engine;
    engine.LoadDictionaryFromBytes("vanha\r\n");
    engine.SelectCandidates("vanha", 1, 36);
    bool threw = false;
    allocationsBeforeFailure = failAt;
    try {
      engine.LoadDictionary(path);
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    allocationsBeforeFailure = 0;
    if (!threw) {
      EXPECT_EQ(engine.WordCount(), words);
      break;
    }
    ++failures;
    ASSERT_EQ(engine.WordCount(), 0) << "allocation " << failAt;
    ASSERT_EQ(engine.CandidateCount(), 0);
    ExpectStillUsable(engine, dir);
  }
  EXPECT_GE(failures, 3) << "the load should allocate its block, its words and their spans";
}

INSTANTIATE_TEST_SUITE_P(Faults, DictionaryOutOfMemory, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "ReadAgain" : "CodePage1252");
});

// Memory runs out at each allocation of a second list's append in turn (the
// names after the dictionary): the dictionary and what an earlier append
// brought stay as they were, in their order, and the same append succeeds
// afterwards.
TEST(AppendedListOutOfMemory, KeepsTheWordsBeforeIt) {
  std::string dictionary, first, second;
  for (int i = 0; i < 1'000; ++i) dictionary += "sana" + std::to_string(i) + "\r\n";
  for (int i = 900; i < 1'100; ++i) first += "sana" + std::to_string(i) + "\r\n";
  for (int i = 0; i < 600; ++i) second += "nimi" + std::to_string(i) + "\r\n";
  int failures = 0;
  for (long failAt = 1;; ++failAt) {
    Engine engine;
    engine.LoadDictionaryFromBytes(dictionary);
    engine.AppendDictionaryFromBytes(first);
    ASSERT_EQ(engine.WordCount(), 1'100);
    bool threw = false;
    allocationsBeforeFailure = failAt;
    try {
      engine.AppendDictionaryFromBytes(second);
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    allocationsBeforeFailure = 0;
    if (!threw) {
      EXPECT_EQ(engine.WordCount(), 1'700);
      EXPECT_EQ(engine.Word(1'699), "nimi599");
      break;
    }
    ++failures;
    ASSERT_EQ(engine.WordCount(), 1'100) << "allocation " << failAt;
    ASSERT_EQ(engine.Word(999), "sana999");
    ASSERT_EQ(engine.Word(1'099), "sana1099");
    engine.AppendDictionaryFromBytes(second);
    ASSERT_EQ(engine.WordCount(), 1'700) << "allocation " << failAt;
    ASSERT_EQ(engine.Word(1'100), "nimi0");
  }
  // Reading the list, its set, and the appended store's growth past its first room.
  EXPECT_GE(failures, 600);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KL_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KL_ADDRESS_SANITIZER 1
#endif

#if !defined(_WIN32) && !defined(KL_ADDRESS_SANITIZER)
// Half a gigabyte of zeros (a sparse file) as the dictionary, with the address
// space limited to far less: its memory follows the words kept (none), not the
// file's size. In a child process, whose limit ends with it. (The address
// sanitizer reserves far more address space than any limit here would allow.)
TEST(DictionaryOutOfMemory, HalfAGigabyteOfZerosLoadsUnderATightLimit) {
  TempDir dir;
  const std::filesystem::path path = dir.Path() / "nollat.dic";
  WriteFile(path, "");
  std::filesystem::resize_file(path, std::uintmax_t{1} << 29);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(60);
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    // What the process has now, and 256 MiB more.
    const auto limit =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{256} << 20);
    const rlimit space{limit, limit};
    if (pages == 0 || ::setrlimit(RLIMIT_AS, &space) != 0) ::_exit(2);
    try {
      Engine engine;
      const LoadResult result = engine.LoadDictionary(path.string());
      ::_exit(result.Status == LoadStatus::Ok && engine.WordCount() == 0 ? 0 : 1);
    } catch (const std::bad_alloc&) {
      ::_exit(3);
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_NE(WEXITSTATUS(status), 3) << "memory ran out: the load took memory by the file's size";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

#ifndef _WIN32
// A dictionary name that leads to a pipe nobody writes to: opening it for
// reading would wait for a writer for ever, and the program would never come
// up. It must count as no file (or fail), at once. Run in a child process that
// is killed if it hangs.
TEST(DictionarySpecialFile, APipeDoesNotHangTheStart) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir.Path() / "putki.dic").c_str(), 0600), 0);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(20);
    Engine engine;
    HeadlessWindow window;
    const auto error = LoadDictionary(engine, dir.Folder(), "putki.dic", window);
    const bool notFound =
        window.Messages() == std::vector<Message>{{Kind::Plain, DictionaryNotFoundMessage("putki.dic")}};
    ::_exit(error || notFound ? 0 : 1);
  }
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 500 && !ended; ++i) {  // up to 5 s
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(ended) << "loading a pipe as the dictionary still waited after 5 s";
  if (ended) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "neither the not-found message nor a read error";
  }
}
#endif

}  // namespace
}  // namespace kl
