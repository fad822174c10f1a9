#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "recording_sink.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Copies the words out in list order, duplicates included, so that comparing two results checks
// order and count as well as spelling.
std::vector<std::string> WordsOf(const Engine& engine) {
  std::vector<std::string> words;
  for (std::int32_t i = 0; i < engine.WordCount(); ++i) words.emplace_back(engine.Word(i));
  return words;
}

class TempDir {
public:
  TempDir() {
    // The process id keeps test processes running side by side apart, and the counter keeps apart
    // the folders made within one process.
    path_ =
        fs::temp_directory_path() / ("kl-dict-" + std::to_string(::getpid()) + "-" + std::to_string(next_++));
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  // The stream is a temporary that closes at the end of its statement, so the file is complete
  // when the path is returned. Writing an existing name replaces its contents, which the cache
  // tests use to change the dictionary.
  fs::path Write(const std::string& name, const std::string& bytes) const {
    const fs::path p = path_ / name;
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

// GoogleTest finds this overload by the argument's type and prints the case name instead of the
// raw bytes of the struct.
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

// The longest word that is kept. The table uses it as it is and with one more letter, 129 in all,
// which is skipped.
const std::string k128(128, 'x');

// A line end takes at most one line feed after its carriage return: in "a\r\r\nb" the second
// return ends an empty line and takes the feed with it, leaving "a" and "b". Empty lines give no
// word and use up no Number. Some literals are cut in two because a hex escape would otherwise
// swallow a following letter such as D. The case with a zero byte gives its length, 6, since the
// string would otherwise end at that byte.
INSTANTIATE_TEST_SUITE_P(
    Engine, DictionaryLines,
    ::testing::Values(
        LineCase{"CrLfAndEmptyLineAndNoFinalLineEnd", "Talo\r\nkissa\r\n\r\nAUTO", {"talo", "kissa", "auto"}},
        LineCase{"LoneCarriageReturnMakesAnEmptyLine", "abc\r\rdef\r\n", {"abc", "def"}},
        LineCase{"BareLineFeedsAreBytesWhereACrEndsLines", "abc\ndef\rghi", {"abc\ndef", "ghi"}},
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
        LineCase{"ByteOrderMarkKeptInCodePage1252",
                 "\xEF\xBB\xBFsana\r\n\xE4iti\r\n",
                 {"\xEF\xBB\xBFsana", "\xE4iti"}},
        LineCase{"NulAndTabAreBytes", std::string("a\0b\tc\r", 6), {std::string("a\0b\tc", 5)}}),
    [](const auto& info) { return std::string(info.param.name); });

// How the text is read: code page 1252 with CR line ends unless the text says
// otherwise (no CR at all: LF ends lines; UTF-8 throughout with letters
// beyond ASCII: converted, words with a character outside code page 1252
// skipped and counted).
struct ReadingCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> words;
  bool utf8;
  // True only when line feeds really ended lines: a text without any line end expects false.
  bool lineFeeds;
  // Counts words with a character outside code page 1252. Words that are merely too long are left
  // out without being counted.
  std::int64_t skipped;
};

void PrintTo(const ReadingCase& c, std::ostream* os) {
  *os << c.name;
}

class DictionaryReadings : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(DictionaryReadings, WordsAndHowTheyWereRead) {
  const ReadingCase& c = GetParam();
  TempDir dir;
  Engine fromBytes;
  Engine fromFile;
  for (const LoadResult& result : {fromBytes.LoadDictionaryFromBytes(c.bytes),
                                   fromFile.LoadDictionary(dir.Write("s.dic", c.bytes).string())}) {
    EXPECT_EQ(result.Status, LoadStatus::Ok);
    EXPECT_EQ(result.Reading.Utf8, c.utf8);
    EXPECT_EQ(result.Reading.LfLineEnds, c.lineFeeds);
    EXPECT_EQ(result.Reading.SkippedWords, c.skipped);
  }
  EXPECT_EQ(WordsOf(fromBytes), c.words);
  EXPECT_EQ(WordsOf(fromFile), c.words);
}

// A block of the reader is 256 KiB: a text that changes its mind after it
// is read again from the start.
const std::string kLongLfPart = [] {
  // 300 KiB of five-byte lines, 61440 of them, so the first block holds line feeds only. When a
  // carriage return follows in a later block, line feeds become plain bytes, this whole part turns
  // into one overlong line, and only "loppu" is left.
  std::string s;
  while (s.size() < (300u << 10)) s += "sana\n";
  return s;
}();
// Exactly one block of ASCII lines.
const std::string kOneAsciiBlock = [] {
  std::string s;
  // 52428 lines of 5 bytes are 262140, and the last 4 bytes make 262144, exactly 256 KiB. What a
  // case appends therefore starts the second block, where a byte order mark must not be taken for
  // one at the start of the text.
  for (int i = 0; i < 52428; ++i) s += "sana\n";
  return s + "abc\n";
}();
// Each line is 7 bytes, so the size divided by 7 is the number of words the cases expect. One
// invalid byte after this part makes the whole text code page 1252, and the words already passed
// must then come out as their unconverted bytes.
const std::string kLongUtf8Part = [] {
  std::string s;
  while (s.size() < (300u << 10)) s += "\xC3\xA4iti\r\n";
  return s;
}();
std::string Times(const std::string& part, std::size_t times) {
  std::string s;
  for (std::size_t i = 0; i < times; ++i) s += part;
  return s;
}
std::vector<std::string> Repeated(const std::string& word, std::size_t times, std::vector<std::string> tail) {
  std::vector<std::string> words(times, word);
  words.insert(words.end(), tail.begin(), tail.end());
  return words;
}
// An "\xC3\xA4" parted by the first block's end.
const std::string kSplitSequence = std::string((256u << 10) - 2, 'x') + "\r\xC3\xA4\r\n";

// In the length case 128 characters are kept whether they take 2 or 3 bytes each. The
// 129-character lines are dropped uncounted, and only the line of 100 characters outside code page
// 1252 is counted, which gives 1. In the mixed case "a\nb\r\nc\n" the one carriage return decides,
// so the last word keeps its line feed. In the parted sequence the long run of x is over 128 and
// is dropped, leaving one letter.
INSTANTIATE_TEST_SUITE_P(
    Engine, DictionaryReadings,
    ::testing::Values(
        ReadingCase{"Cp1252CrLf", "\xE4iti\r\nTalo\r\n", {"\xE4iti", "talo"}, false, false, 0},
        ReadingCase{"Cp1252LoneCr", "\xE4iti\rtalo", {"\xE4iti", "talo"}, false, false, 0},
        ReadingCase{"Cp1252Lf", "\xE4iti\nTalo\n\n\xF6ljy", {"\xE4iti", "talo", "\xF6ljy"}, false, true, 0},
        ReadingCase{"AsciiLf", "kissa\nSika\n", {"kissa", "sika"}, false, true, 0},
        ReadingCase{"NoLineEndAtAll", "kissa", {"kissa"}, false, false, 0},
        ReadingCase{
            "Utf8CrLf", "\xC3\xA4iti\r\nTalo\r\n\xC3\x84X\r\n", {"\xE4iti", "talo", "\xC4x"}, true, false, 0},
        ReadingCase{"Utf8Lf", "\xC3\xA4iti\n\xC3\xB6ljy\nkuu", {"\xE4iti", "\xF6ljy", "kuu"}, true, true, 0},
        ReadingCase{"Utf8EuroSignAndQuotes",
                    "\xE2\x82\xAC\n\xE2\x80\x9C"
                    "a\n",
                    {"\x80",
                     "\x93"
                     "a"},
                    true,
                    true,
                    0},
        ReadingCase{"Utf8OutsideCp1252SkippedAndCounted",
                    "kissa\n\xCE\xA9mega\nsika\n\xF0\x9F\x98\x80\n\xC3\xA4\n",
                    {"kissa", "sika", "\xE4"},
                    true,
                    true,
                    2},
        ReadingCase{"Utf8ByteOrderMarkOnlyAtTheStart",
                    "a\n\xEF\xBB\xBF"
                    "b\n\xC3\xA4",
                    {"a", "\xE4"},
                    true,
                    true,
                    1},
        ReadingCase{"Utf8ByteOrderMarkOnlyAtTheStartAfterABlock",
                    kOneAsciiBlock + "\xEF\xBB\xBF"
                                     "b\n\xC3\xA4",
                    Repeated("sana", 52428, {"abc", "\xE4"}), true, true, 1},
        ReadingCase{"Utf8ByteOrderMarkDropped",
                    "\xEF\xBB\xBFsana\r\n\xC3\xA4iti\r\n",
                    {"sana", "\xE4iti"},
                    true,
                    false,
                    0},
        ReadingCase{"Utf8LengthInCharacters",
                    Times("\xC3\xA4", 128) + "\n" + Times("\xC3\xA4", 129) + "\n" +
                        Times("\xE2\x82\xAC", 128) + "\n" + Times("\xF0\x9F\x98\x80", 100) + "\n" +
                        Times("\xF0\x9F\x98\x80", 129),
                    {std::string(128, '\xE4'), std::string(128, '\x80')},
                    true,
                    true,
                    1},
        ReadingCase{
            "InvalidUtf8IsCp1252", "\xC3\xA4iti\r\n\xE4iti\r\n", {"\xC3\xA4iti", "\xE4iti"}, false, false, 0},
        ReadingCase{"OverlongFormIsCp1252", "\xC0\xAF\n", {"\xC0\xAF"}, false, true, 0},
        ReadingCase{"SequenceCutByTheEndIsCp1252", "\xC3\xA4\n\xC3", {"\xC3\xA4", "\xC3"}, false, true, 0},
        ReadingCase{"MixedLineEndsReadByCr", "a\nb\r\nc\n", {"a\nb", "c\n"}, false, false, 0},
        ReadingCase{"CrAfterCtrlZIsNotRead", "a\nb\x1A\r", {"a", "b"}, false, true, 0},
        ReadingCase{"LfLinesThenCrInALaterBlock", kLongLfPart + "\rloppu\r\n", {"loppu"}, false, false, 0},
        ReadingCase{"Utf8ThenCp1252InALaterBlock", kLongUtf8Part + "\xE4\r\n",
                    Repeated("\xC3\xA4iti", kLongUtf8Part.size() / 7, {"\xE4"}), false, false, 0},
        ReadingCase{"Utf8ThroughoutAcrossBlocks", kLongUtf8Part + "\xC3\xB6\r\n",
                    Repeated("\xE4iti", kLongUtf8Part.size() / 7, {"\xF6"}), true, false, 0},
        ReadingCase{"Utf8SequencePartedByABlock", kSplitSequence, {"\xE4"}, true, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The prepared form in the cache folder: the same words and reading as the
// text gives, used only for the very file it was made from, and a damaged one
// ignored and made again.
class DictionaryCache : public ::testing::Test {
protected:
  // Large enough to be cached: UTF-8 with LF line ends, a few words skipped.
  static std::string Text(const std::string& salt) {
    std::string bytes;
    for (int i = 0; i < 40'000; ++i) {
      bytes += "S\xC3\xA4na" + salt + std::to_string(i * 7919 % 100'000) + (i % 97 == 0 ? "\xCE\xA9" : "") +
               (i % 5 == 0 ? "-" : "") + (i % 7 == 0 ? "'" : "") + (i % 11 == 0 ? "\xC3\xB6" : "") + "\n";
    }
    return bytes;
  }
  LoadResult Load(Engine& engine) { return engine.LoadDictionary(file.string(), cache.string()); }
  fs::path CacheFile() const {
    for (const auto& entry : fs::directory_iterator(cache)) return entry.path();
    return {};
  }
  void ExpectLikeTheText(const Engine& engine, const LoadResult& result) {
    Engine plain;
    const LoadResult expected = plain.LoadDictionary(file.string());
    EXPECT_EQ(WordsOf(engine), WordsOf(plain));
    EXPECT_EQ(result.Reading.Utf8, expected.Reading.Utf8);
    EXPECT_EQ(result.Reading.LfLineEnds, expected.Reading.LfLineEnds);
    EXPECT_EQ(result.Reading.SkippedWords, expected.Reading.SkippedWords);
  }

  // Must stay the first member: the two below use it in their initializers, which run in the order
  // of declaration.
  TempDir dir;
  fs::path file = dir.Write("suuri.dic", Text("a"));
  // Only a path; neither folder is created here, so the first load has to make both.
  fs::path cache = dir.Path() / "cache" / "kirjainlaari";
};

TEST_F(DictionaryCache, SecondLoadUsesThePreparedFormWithTheSameResults) {
  Engine first;
  const LoadResult made = Load(first);
  EXPECT_FALSE(made.FromCache);
  ASSERT_TRUE(fs::is_regular_file(CacheFile()));
  EXPECT_TRUE(made.Reading.Utf8 && made.Reading.LfLineEnds && made.Reading.SkippedWords > 0);
  Engine second;
  const LoadResult used = Load(second);
  EXPECT_TRUE(used.FromCache);
  ExpectLikeTheText(second, used);
  // A run gives the same candidates and anagrams either way.
  Engine plain;
  plain.LoadDictionary(file.string());
  // Sources of few different letters (each subset looked up) and of many (the
  // masks read in order).
  for (const char* letters : {"s\xE4na-a1'2\xF6", "s\xE4naa1234", "s\xE4naa1234-", "na\xE4s9'", "nas1",
                              "s\xE4naa1234567890-'\xF6"
                              "bcdefgh",
                              "s\xE4naa13579-'\xF6xyz\xE5\xC4"}) {
    for (Engine* engine : {&second, &plain}) engine->SelectCandidates(letters, 1, 12);
    ASSERT_EQ(second.CandidateCount(), plain.CandidateCount()) << letters;
    for (std::int32_t i = 0; i < plain.CandidateCount(); ++i)
      EXPECT_EQ(second.CandidateWord(i), plain.CandidateWord(i));
  }
  EXPECT_GT(second.SelectCandidates("s\xE4na-a1'2\xF6", 1, 12), 0);
  for (Engine* engine : {&second, &plain}) engine->SelectCandidates("s\xE4naa1234", 1, 12);
  test::RecordingSink fromCache;
  test::RecordingSink fromText;
  SearchLimits limits;
  limits.MaxWords = 3;
  second.Search(limits, fromCache);
  plain.Search(limits, fromText);
  EXPECT_EQ(fromCache.lines, fromText.lines);
  EXPECT_FALSE(fromText.lines.empty());
}

TEST_F(DictionaryCache, ChangedFileIsReadAgain) {
  Engine engine;
  // Makes the prepared form of the first text, which the next load must refuse.
  Load(engine);
  // The same size and modification time, other words: the checksum of the
  // bytes tells them apart.
  const auto modified = fs::last_write_time(file);
  dir.Write("suuri.dic", Text("b"));
  // Rewriting the file moved its modification time, so the old one is put back. Path, size and
  // time now all match the prepared form, and only the contents differ.
  fs::last_write_time(file, modified);
  const LoadResult result = Load(engine);
  EXPECT_FALSE(result.FromCache);
  ExpectLikeTheText(engine, result);
  // The load that refused the old form must also have replaced it.
  EXPECT_TRUE(Load(engine).FromCache);
  // Another file at another path has a prepared form of its own.
  fs::copy_file(file, dir.Path() / "kopio.dic");
  EXPECT_FALSE(engine.LoadDictionary((dir.Path() / "kopio.dic").string(), cache.string()).FromCache);
  EXPECT_TRUE(engine.LoadDictionary((dir.Path() / "kopio.dic").string(), cache.string()).FromCache);
}

// The key made while the text is read is the key of the whole file, as the
// next start takes it: past a Ctrl-Z, which ends the reading but not the
// file, and after the reader went back to the start (UTF-8 assumed until a
// later block said otherwise).
struct CachedText {
  const char* name;
  std::string (*text)(const std::string& first, const std::string& second);  // two of Text's
};
void PrintTo(const CachedText& c, std::ostream* os) {
  *os << c.name;
}
class CachedAfterAnyReading : public DictionaryCache, public ::testing::WithParamInterface<CachedText> {};

TEST_P(CachedAfterAnyReading, SecondLoadUsesThePreparedForm) {
  dir.Write("suuri.dic", GetParam().text(Text("a"), Text("b")));
  Engine engine;
  EXPECT_FALSE(Load(engine).FromCache);
  const LoadResult again = Load(engine);
  EXPECT_TRUE(again.FromCache);
  ExpectLikeTheText(engine, again);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, CachedAfterAnyReading,
    ::testing::Values(CachedText{"CtrlZInTheMiddle",
                                 [](const std::string& a, const std::string& b) { return a + "\x1A" + b; }},
                      CachedText{"ReadAgainFromTheStart",
                                 [](const std::string& a, const std::string&) { return a + "\xE4\n"; }}),
    [](const auto& info) { return std::string(info.param.name); });

// An edit far from both ends that keeps the size and the modification time
// (as cp -p and rsync -t leave a file): the checksum covers every byte.
TEST_F(DictionaryCache, EditInTheMiddleKeepingSizeAndTimeIsSeen) {
  std::string text = Text("a");
  const std::size_t middle = text.find('\n', text.size() / 2) + 1;
  text.insert(middle, "kissa\n");
  dir.Write("suuri.dic", text);
  Engine engine;
  Load(engine);
  ASSERT_TRUE(Load(engine).FromCache);
  const auto modified = fs::last_write_time(file);
  text[middle] = 'q';
  {
    // In place, as an editor that writes over the file does.
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(middle));
    out.put('q');
  }
  fs::last_write_time(file, modified);
  ASSERT_EQ(fs::file_size(file), text.size());
  const LoadResult result = Load(engine);
  EXPECT_FALSE(result.FromCache);
  EXPECT_EQ(engine.SelectCandidates("qissa", 5, 5), 1);
  EXPECT_EQ(engine.SelectCandidates("kissa", 5, 5), 0);
  ExpectLikeTheText(engine, result);
  EXPECT_TRUE(Load(engine).FromCache);
}

// A prepared form cut or written over while a loaded dictionary reads it (the
// window keeps it open for the whole session): its parts are read, not mapped,
// so a read past its new end or of other bytes is a damaged part, and the
// words come from the text, never a fault (SIGBUS).
struct ChangeUnder {
  const char* name;
  void (*apply)(const fs::path& cacheFile);
};
void PrintTo(const ChangeUnder& c, std::ostream* os) {
  *os << c.name;
}
class CacheChangedWhileOpen : public DictionaryCache, public ::testing::WithParamInterface<ChangeUnder> {};

TEST_P(CacheChangedWhileOpen, ReadsTheTextInstead) {
  {
    Engine maker;
    Load(maker);
  }
  Engine plain;
  plain.LoadDictionary(file.string());
  const char* const sources[] = {"s\xE4na-a1'2\xF6",
                                 "s\xE4naa1234567890-'\xF6"
                                 "bcdefgh"};
  // Selection, the listing of all words and a names list looked up in it:
  // each reads the prepared form on its own way.
  for (int use = 0; use < 3; ++use) {
    Engine engine;
    ASSERT_TRUE(Load(engine).FromCache);
    GetParam().apply(CacheFile());
    if (use == 0) {
      for (const char* letters : sources) {
        for (Engine* e : {&engine, &plain}) e->SelectCandidates(letters, 1, 12);
        ASSERT_EQ(engine.CandidateCount(), plain.CandidateCount()) << letters;
        for (std::int32_t i = 0; i < plain.CandidateCount(); ++i)
          EXPECT_EQ(engine.CandidateWord(i), plain.CandidateWord(i));
      }
    } else if (use == 1) {
      EXPECT_EQ(WordsOf(engine), WordsOf(plain));
    } else {
      engine.AppendDictionaryFromBytes(std::string(plain.Word(3)) + "\nuusisana\n");
      ASSERT_EQ(engine.WordCount(), plain.WordCount() + 1);
      EXPECT_EQ(engine.Word(plain.WordCount()), "uusisana");
    }
    // Made anew for the next start.
    fs::remove(CacheFile());
    Engine maker;
    Load(maker);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, CacheChangedWhileOpen,
    ::testing::Values(ChangeUnder{"CutToAPage", [](const fs::path& p) { fs::resize_file(p, 4096); }},
                      ChangeUnder{"CutToNothing", [](const fs::path& p) { fs::resize_file(p, 0); }},
                      ChangeUnder{"ZerosWrittenOverInPlace",
                                  [](const fs::path& p) {
                                    const auto size = fs::file_size(p);
                                    std::fstream out(p, std::ios::binary | std::ios::in | std::ios::out);
                                    out.seekp(4096);
                                    out << std::string(static_cast<std::size_t>(size) - 4096, '\0');
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DictionaryCache, LargeFileWithoutWordsHasAnEmptyPreparedForm) {
  // A file large enough to be cached although it holds only empty lines, so the size of the text
  // matters and not the number of words.
  dir.Write("suuri.dic", std::string(100'000, '\r'));
  Engine engine;
  EXPECT_FALSE(Load(engine).FromCache);
  EXPECT_TRUE(Load(engine).FromCache);
  EXPECT_EQ(engine.WordCount(), 0);
  EXPECT_EQ(engine.SelectCandidates("kissa", 1, 36), 0);
  EXPECT_TRUE(WordsOf(engine).empty());
}

TEST_F(DictionaryCache, SmallFileIsNotCached) {
  // These 11 bytes replace the large text, and the second load must still read the text itself.
  dir.Write("suuri.dic", "kissa\nsika\n");
  Engine engine;
  EXPECT_FALSE(Load(engine).FromCache);
  EXPECT_FALSE(Load(engine).FromCache);
  EXPECT_EQ(WordsOf(engine), (std::vector<std::string>{"kissa", "sika"}));
}

// Damage to the header, the path or the index of masks' blocks is seen when
// the prepared form is opened; damage to a block of masks or a group of words
// when a run (or the listing of all words) first reads it. Either way the
// words and the candidates are the text's, and the prepared form is made
// again.
struct Damage {
  const char* name;
  // When true, the load itself must refuse the form. When false, FromCache is not checked after
  // the damage, as the load may accept the form and meet the damage later.
  bool seenAtOpen;
  void (*apply)(std::string&);
};
void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.name;
}
class DamagedCache : public DictionaryCache, public ::testing::WithParamInterface<Damage> {};

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_P(DamagedCache, IsIgnoredAndMadeAgain) {
  {
    // The inner scope ends this engine before the file is overwritten. Cutting a file short while
    // it is still mapped would make later reads beyond its new end fail.
    Engine engine;
    Load(engine);
  }
  std::string bytes = Contents(CacheFile());
  GetParam().apply(bytes);
  std::ofstream(CacheFile(), std::ios::binary | std::ios::trunc) << bytes;

  Engine engine;
  const LoadResult result = Load(engine);
  // Only this check depends on when the damage is noticed; all that follows must hold for both
  // kinds.
  if (GetParam().seenAtOpen) {
    EXPECT_FALSE(result.FromCache);
  }
  Engine plain;
  plain.LoadDictionary(file.string());
  EXPECT_EQ(engine.WordCount(), plain.WordCount());
  // Candidates are compared before anything lists all the words, so that damage left after opening
  // is first met by a selection. The full listing comes afterwards and reaches the words that no
  // selection touched.
  for (const char* letters : {"s\xE4na-a1'2\xF6", "s\xE4naa1234", "na\xE4s9'"}) {
    for (Engine* e : {&engine, &plain}) e->SelectCandidates(letters, 1, 12);
    ASSERT_EQ(engine.CandidateCount(), plain.CandidateCount()) << letters;
    for (std::int32_t i = 0; i < plain.CandidateCount(); ++i)
      EXPECT_EQ(engine.CandidateWord(i), plain.CandidateWord(i));
  }
  ExpectLikeTheText(engine, result);
  // Made again: the next start maps a whole one.
  EXPECT_NE(Contents(CacheFile()), bytes);
  Engine next;
  const LoadResult again = Load(next);
  EXPECT_TRUE(again.FromCache);
  ExpectLikeTheText(next, again);
}

// The single-byte changes flip bits instead of storing a fixed value, which could equal the old
// byte and leave the file undamaged. The size must match exactly, so eight bytes too many are
// refused like one too few.
INSTANTIATE_TEST_SUITE_P(
    Engine, DamagedCache,
    ::testing::Values(Damage{"Empty", true, [](std::string& b) { b.clear(); }},
                      Damage{"HeaderOnly", true, [](std::string& b) { b.resize(40); }},
                      Damage{"CutInHalf", true, [](std::string& b) { b.resize(b.size() / 2); }},
                      Damage{"LastByteMissing", true, [](std::string& b) { b.pop_back(); }},
                      Damage{"LongerThanWritten", true, [](std::string& b) { b += "xxxxxxxx"; }},
                      Damage{"CountChanged", true, [](std::string& b) { b[48] ^= 1; }},
                      Damage{"PathChanged", true, [](std::string& b) { b[106] ^= 0x40; }},
                      Damage{"NotACacheFile", true, [](std::string& b) { b.assign(5000, 'k'); }},
                      Damage{"AWordsByteChanged", false, [](std::string& b) { b[b.size() - 100] ^= 1; }},
                      Damage{"AByteInEveryPageChanged", false,
                             [](std::string& b) {
                               // Touches offsets 4000, 8096, 12192 and so on, one in each
                               // 4096-byte page. Some may fall where opening already notices them,
                               // which passes too, since seenAtOpen is false.
                               for (std::size_t i = 4000; i < b.size(); i += 4096) b[i] ^= 0x10;
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DictionaryFile, LineEndsAcrossReadBlocks) {
  // A carriage return as the last byte of a 1 MiB read block, its line feed the
  // first of the next; and an overlong line that spans blocks.
  std::string bytes(1 << 20, 'a');
  bytes[(1 << 20) - 1] = '\r';
  // Leaves exactly 128 letters between the two carriage returns, offsets 1048447 to 1048574, so
  // this line is just short enough to keep, while the one before it is far too long. 1 MiB is also
  // four blocks of 256 KiB, so the pair is parted at that block size as well.
  bytes[(1 << 20) - 130] = '\r';
  bytes += "\nsecond\r";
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
  // A list loaded beforehand makes the zero count below show that the failed load emptied it, not
  // that it was never filled.
  engine.LoadDictionaryFromBytes("vanha\r");
  EXPECT_EQ(engine.LoadDictionary((dir.Path() / "ei-ole.dic").string()).Status, LoadStatus::NotFound);
  EXPECT_EQ(engine.WordCount(), 0);
  engine.LoadDictionaryFromBytes("vanha\r");
  // A folder exists but is no dictionary, and it is reported like a missing file.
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
  // Candidates belong to the list they were chosen from, so a new list starts with none until the
  // next selection.
  EXPECT_EQ(engine.CandidateCount(), 0);
  engine.ReleaseWordList();
  EXPECT_EQ(engine.WordCount(), 0);
}

TEST(DictionaryFile, ReadFailureCarriesTheSystemError) {
  // Reading the start of a process's own memory file fails with an I/O error
  // although the file exists and opens.
  Engine engine;
  // Needs Linux, where the start of this file stands for address zero, which is normally not
  // mapped.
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

// The line rules of a code page 1252 text written out plainly, byte by byte.
std::vector<std::string> PlainSplit(const std::string& bytes) {
  // Serves as the model for the tests below. It knows nothing of UTF-8, so it may only be compared
  // on texts that the engine reads as code page 1252 or that are plain ASCII.
  std::vector<std::string> words;
  std::string line;
  // Closes the current line; empty and overlong ones leave no word, but the buffer is cleared in
  // every case.
  const auto end = [&] {
    if (!line.empty() && line.size() <= 128) words.push_back(line);
    line.clear();
  };
  // Without a Ctrl-Z the search gives npos, and substr then takes the whole text.
  const std::string text = bytes.substr(0, bytes.find('\x1A'));
  // Chosen after the cut at Ctrl-Z, so a carriage return behind it has no say.
  const char ender = text.find('\r') == std::string::npos ? '\n' : '\r';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ender) {
      end();
      // Skips the line feed of a CR LF pair, which would otherwise become the first byte of the
      // next word.
      if (ender == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
  }
  // The last line may have no line end.
  end();
  return words;
}

TEST(DictionaryLines, ManyLinesFollowThePlainRules) {
  // Enough lines that the word list grows several times while being split.
  std::mt19937 rng(11);
  std::string bytes;
  for (int i = 0; i < 300000; ++i) {
    bytes += "Sana" + std::to_string(rng() % 100000);
    // Every seventh line ends in a lone carriage return, so both kinds of line end alternate
    // throughout the text.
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
  // The carriage return stands twice to be drawn twice as often. 0xC4 is the only byte beyond
  // ASCII and would need a continuation byte after it, which is not in the set, so no text
  // containing it is valid UTF-8 and the model applies.
  const char alphabet[] = {'a', 'Z', '\r', '\n', '\r', 26, '\xC4', ' ', 'q', 'M'};
  for (int trial = 0; trial < 3000; ++trial) {
    std::string bytes;
    const int length = static_cast<int>(rng() % 400);
    const bool rareEnd = rng() % 4 == 0;  // mostly long lines, few line ends
    for (int i = 0; i < length; ++i) {
      // With 40 values, 30 of them fall outside the ten-byte set and become 'b', so carriage
      // returns drop from 2 in 10 to 2 in 40.
      const std::size_t k = rng() % (rareEnd ? 40 : sizeof alphabet);
      bytes += k < sizeof alphabet ? alphabet[k] : 'b';
    }
    // Two trials in three lose their Ctrl-Z bytes; otherwise most texts would end after a few
    // bytes and the rest would go untested.
    if (rng() % 3 != 0) std::replace(bytes.begin(), bytes.end(), '\x1A', 'c');
    Engine engine;
    engine.LoadDictionaryFromBytes(bytes);
    ASSERT_EQ(WordsOf(engine), PlainSplit(bytes)) << "trial " << trial;
  }
}

}  // namespace
}  // namespace kl
