/*
 * Checks how the engine turns dictionary bytes into a numbered word list, both from memory and
 * from files in a temporary folder. Small hand-written cases fix the line rules: where lines end,
 * which are dropped, which letters are folded and what ends the input. The file tests add
 * read-block borders, failing loads and the clearing of old words and candidates. Larger generated
 * inputs are compared with PlainSplit, a simple second implementation of the same rules, so a
 * change to those rules must be made there as well as in the cases.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> WordsOf(const Engine& engine) {
  std::vector<std::string> words;
  for (std::int32_t i = 0; i < engine.WordCount(); ++i) words.emplace_back(engine.Word(i));
  return words;
}

// A folder for one test, removed with its contents when the object goes. The process id keeps test
// processes running at once apart, and the counter keeps apart several folders within one process.
class TempDir {
public:
  TempDir() {
    path_ =
        fs::temp_directory_path() / ("kl-dict-" + std::to_string(::getpid()) + "-" + std::to_string(next_++));
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  fs::path Write(const std::string& name, const std::string& bytes) const {
    const fs::path p = path_ / name;
    // Binary mode keeps the carriage returns and line feeds exactly as given. The stream is a
    // temporary, so it is closed and flushed at the end of this statement, before a caller opens
    // the path.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  const fs::path& Path() const { return path_; }

private:
  static inline int next_ = 0;
  fs::path path_;
};

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> words;  // in Number order: Number = position + 1
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class DictionaryLines : public ::testing::TestWithParam<LineCase> {};

// Every case is read twice: from memory and from a real file.
TEST_P(DictionaryLines, WordsAndNumbers) {
  const LineCase& c = GetParam();
  Engine fromBytes;
  fromBytes.LoadDictionaryFromBytes(c.bytes);
  EXPECT_EQ(WordsOf(fromBytes), c.words);

  TempDir dir;
  Engine fromFile;
  const LoadResult result = fromFile.LoadDictionary(dir.Write("sanasto.dic", c.bytes).string());
  EXPECT_EQ(result.Status, LoadStatus::Ok);
  EXPECT_EQ(WordsOf(fromFile), c.words);
}

// The longest word that is kept; with one byte more the whole line is skipped, not cut.
const std::string k128(128, 'x');

// Some literals are split after an escape because a hex escape takes in any hex digits that
// follow: "\xD6" with D directly behind it would be read as one number. The last case passes
// explicit lengths, 6 and 5, because a plain C string would end at its NUL.
INSTANTIATE_TEST_SUITE_P(
    Engine, DictionaryLines,
    ::testing::Values(
        LineCase{"CrLfAndEmptyLineAndNoFinalLineEnd", "Talo\r\nkissa\r\n\r\nAUTO", {"talo", "kissa", "auto"}},
        LineCase{"LoneCarriageReturnMakesAnEmptyLine", "abc\r\rdef\r\n", {"abc", "def"}},
        LineCase{"BareLineFeedsAreBytesOfOneLine", "abc\ndef\n", {"abc\ndef\n"}},
        LineCase{"LineFeedAfterLoneCrStartsNoLine", "a\r\r\nb", {"a", "b"}},
        LineCase{"TrailingSpaceKept", "talo \r", {"talo "}},
        LineCase{"OnlyAtoZFold",
                 "\xC4iti\rMIX\xD6"
                 "D\r",
                 {"\xC4iti",
                  "mix\xD6"
                  "d"}},
        LineCase{"LongestLineKeptLongerSkipped", k128 + "\r" + k128 + "y\rnext", {k128, "next"}},
        LineCase{"SameWordTwice", "kissa\rkissa", {"kissa", "kissa"}},
        LineCase{"CtrlZEndsTheFileWordBeforeKept", "yksi\rkaksi\x1Akolme\rnelj\xE4", {"yksi", "kaksi"}},
        LineCase{"CtrlZAtStart",
                 "\x1A"
                 "abc",
                 {}},
        LineCase{"EmptyFile", "", {}}, LineCase{"OnlyLineEnds", "\r\n\r\n\r", {}},
        LineCase{"ByteOrderMarkKept", "\xEF\xBB\xBFsana\r\n", {"\xEF\xBB\xBFsana"}},
        LineCase{"NulAndTabAreBytes", std::string("a\0b\tc\r", 6), {std::string("a\0b\tc", 5)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DictionaryFile, LineEndsAcrossReadBlocks) {
  // A carriage return as the last byte of a 1 MiB read block, its line feed the
  // first of the next; and an overlong line that spans blocks.
  std::string bytes(1 << 20, 'a');
  bytes[(1 << 20) - 1] = '\r';
  // Leaves exactly 128 letters between the two carriage returns, positions 1048447 to 1048574, so
  // that line is just short enough to keep. The 1048446 letters before it form an overlong line
  // and are dropped.
  bytes[(1 << 20) - 130] = '\r';
  // If the line feed were not joined to the return in the previous block, this word would come out
  // as "\nsecond".
  bytes += "\nsecond\r";
  // After 3 MiB of skipped line the splitter must pick up again at the return, and "last" must
  // count without a line end.
  bytes += std::string(3 << 20, 'b') + "\rlast";
  TempDir dir;
  Engine engine;
  ASSERT_EQ(engine.LoadDictionary(dir.Write("big.dic", bytes).string()).Status, LoadStatus::Ok);
  EXPECT_EQ(WordsOf(engine), (std::vector<std::string>{std::string(128, 'a'), "second", "last"}));
  Engine memory;
  memory.LoadDictionaryFromBytes(bytes);
  EXPECT_EQ(WordsOf(memory), WordsOf(engine));
}

TEST(DictionaryFile, MissingFileOrFolderIsNotFoundAndEmptiesTheList) {
  TempDir dir;
  Engine engine;
  // The old word is there to show that a failed load empties the list instead of keeping the
  // previous one.
  engine.LoadDictionaryFromBytes("vanha\r");
  EXPECT_EQ(engine.LoadDictionary((dir.Path() / "ei-ole.dic").string()).Status, LoadStatus::NotFound);
  EXPECT_EQ(engine.WordCount(), 0);
  engine.LoadDictionaryFromBytes("vanha\r");
  // A folder exists but is no dictionary file, and is reported like a missing one, not as a read
  // error.
  EXPECT_EQ(engine.LoadDictionary(dir.Path().string()).Status, LoadStatus::NotFound);
  EXPECT_EQ(engine.WordCount(), 0);
}

TEST(DictionaryFile, ReloadReplacesAndResetsCandidates) {
  TempDir dir;
  Engine engine;
  engine.LoadDictionaryFromBytes("a\rb\rc\r");
  engine.SelectCandidates("abc", 1, 36);
  EXPECT_EQ(engine.CandidateCount(), 3);
  ASSERT_EQ(engine.LoadDictionary(dir.Write("uusi.dic", "Uusi\r\n").string()).Status, LoadStatus::Ok);
  EXPECT_EQ(WordsOf(engine), (std::vector<std::string>{"uusi"}));
  // Candidates were chosen from the replaced list, so they must go with it.
  EXPECT_EQ(engine.CandidateCount(), 0);
  engine.ReleaseWordList();
  EXPECT_EQ(engine.WordCount(), 0);
}

TEST(DictionaryFile, ReadFailureCarriesTheSystemError) {
  // Reading the start of a process's own memory file fails with an I/O error
  // although the file exists and opens.
  Engine engine;
  const LoadResult result = engine.LoadDictionary("/proc/self/mem");
  ASSERT_EQ(result.Status, LoadStatus::ReadError);
  EXPECT_EQ(result.ErrorCode, EIO);
  EXPECT_FALSE(result.ErrorText.empty());
  EXPECT_EQ(engine.WordCount(), 0);
}

}  // namespace
}  // namespace kl

namespace kl {
namespace {

// The line rules written out plainly, byte by byte.
std::vector<std::string> PlainSplit(const std::string& bytes) {
  std::vector<std::string> words;
  std::string line;
  // Empty and overlong lines leave no word and take no number.
  const auto end = [&] {
    if (!line.empty() && line.size() <= 128) words.push_back(line);
    line.clear();
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    // Leaves only the loop: the end() after it still stores the word begun before this byte.
    if (c == 26) break;
    if (c == '\r') {
      end();
      // Skips one line feed at most, so in "\r\n\n" the second one becomes the first byte of the
      // next line.
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      // Only A to Z change, 'A' (65) becoming 'a' (97); bytes above 127 fall outside the range
      // whether char is signed or not.
      line += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
  }
  end();
  return words;
}

TEST(DictionaryLines, ManyLinesFollowThePlainRules) {
  // Enough lines that the word list grows several times while being split.
  std::mt19937 rng(11);
  std::string bytes;
  for (int i = 0; i < 300000; ++i) {
    // 300000 draws from 100000 numbers are bound to repeat, and the repeats must stay in the list.
    bytes += "Sana" + std::to_string(rng() % 100000);
    bytes += i % 7 == 0 ? "\r" : "\r\n";
  }
  Engine engine;
  engine.LoadDictionaryFromBytes(bytes);
  ASSERT_EQ(WordsOf(engine), PlainSplit(bytes));
  TempDir dir;
  Engine fromFile;
  ASSERT_EQ(fromFile.LoadDictionary(dir.Write("many.dic", bytes).string()).Status, LoadStatus::Ok);
  EXPECT_EQ(WordsOf(fromFile), PlainSplit(bytes));
}

TEST(DictionaryLines, RandomBytesFollowThePlainRules) {
  std::mt19937 rng(7);
  // The carriage return is listed twice to double its share: 2 in 10 normally, 2 in 40 when line
  // ends are rare.
  const char alphabet[] = {'a', 'Z', '\r', '\n', '\r', 26, '\xC4', ' ', 'q', 'M'};
  for (int trial = 0; trial < 3000; ++trial) {
    std::string bytes;
    const int length = static_cast<int>(rng() % 400);
    const bool rareEnd = rng() % 4 == 0;  // mostly long lines, few line ends
    for (int i = 0; i < length; ++i) {
      const std::size_t k = rng() % (rareEnd ? 40 : sizeof alphabet);
      bytes += k < sizeof alphabet ? alphabet[k] : 'b';
    }
    // Byte 26 is one in ten of the usual draws and would end most inputs within a few lines; two
    // trials in three replace it so that the later bytes are tested too.
    if (rng() % 3 != 0) std::replace(bytes.begin(), bytes.end(), '\x1A', 'c');
    Engine engine;
    engine.LoadDictionaryFromBytes(bytes);
    // The seed is fixed, so a trial number stands for the same bytes in each run.
    ASSERT_EQ(WordsOf(engine), PlainSplit(bytes)) << "trial " << trial;
  }
}

}  // namespace
}  // namespace kl
