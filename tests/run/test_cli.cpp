// kirjainlaari-cli run as a program: its rows, its summary, its exit status.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

// Starts the built command-line tool as a child process and judges it by what a user would see:
// exit status, stdout and stderr. In most tests Run sends both streams to files in the test's own
// temporary folder, Spawn waits for the child, and the files are then read back into an Outcome.
// Tables of cases drive the same path for names, failures, steering, memory and threads. The tests
// for Ctrl-C and a closed pipe set up the child's descriptors themselves, since they need a
// terminal, a signal in mid-run or a pipe that nobody reads.
extern char** environ;

namespace kl {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

struct Outcome {
  // Spawn adds two more negative values, -2 when the child could not be started and -3 when
  // waiting for it failed, so no negative status can be mistaken for one the tool returned.
  int status = -1;  // exit status; -1 when the tool did not exit normally
  std::string out;
  std::string err;
  /// The last line written to stderr.
  std::string LastErrLine() const {
    // Takes off one closing newline before looking for the previous one: "x\ny\n" becomes "x\ny"
    // and gives "y". Text without a newline comes back whole, and empty text stays empty.
    std::string e = err;
    if (!e.empty() && e.back() == '\n') e.pop_back();
    const auto nl = e.rfind('\n');
    return nl == std::string::npos ? e : e.substr(nl + 1);
  }
};

// A file that cannot be opened reads as an empty string, so a test that expects emptiness does not
// prove that the file was there.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// GoogleTest builds a new fixture for each test, so each has its own folder and dictionary. The
// derived fixtures below add only parameters or a helper and use the same Run and Spawn.
class CliTest : public ::testing::Test {
protected:
  // The order of the words matters: rows in found order follow it, which is why "ab" comes before
  // "ba" in the expected output.
  void SetUp() override {
    // Code page 1252: "ääni", "öljy".
    dict_ = dir_.Write("test.dic", test::DictionaryBytes({"ab", "ba", "a", "b", "kissa", "sika", "kas", "sa",
                                                          "\xE4\xE4ni", "\xF6ljy"}));
  }

  // Runs `program` with `args`; stdout goes to `stdoutPath` (a file of the
  // test's folder when empty).
  Outcome Run(const std::vector<std::string>& args, const std::string& stdoutPath = "",
              const std::string& program = KL_CLI_PATH) {
    // Files are used rather than pipes because the parent only waits while the child runs: a large
    // output would fill a pipe and stop both, but a file takes it whole.
    const std::string outPath = stdoutPath.empty() ? (dir_.Path() / "out.txt").string() : stdoutPath;
    const std::string errPath = (dir_.Path() / "err.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_TRUNC lets one test call Run several times over the same out.txt, with nothing of an
    // earlier, longer output left behind the new one.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    Outcome outcome;
    outcome.status = Spawn(program, args, actions);
    posix_spawn_file_actions_destroy(&actions);
    // Output sent to a path of the caller's is not read back, so `out` stays empty then. For a
    // device this is needed: reading /dev/full gives zero bytes without end.
    if (stdoutPath.empty()) outcome.out = ReadAll(outPath);
    outcome.err = ReadAll(errPath);
    return outcome;
  }

  // Blocks until the child ends. The caller keeps ownership of `actions` and destroys it
  // afterwards. A child killed by a signal gives -1, which sets a crash or abort() apart from an
  // exit status.
  static int Spawn(const std::string& program, const std::vector<std::string>& args,
                   const posix_spawn_file_actions_t& actions) {
    // Copies the arguments because argv needs writable char pointers. They point into these
    // strings, so the vector must not grow or change once argv is being filled.
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    // The argument list of a new program has to end in a null pointer; its length is not passed in
    // any other way.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn takes the program as a path and does not search PATH for it. It returns an error
    // number instead of setting errno, so anything but 0 means no child to wait for.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) return -2;
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) != pid) return -3;
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  }

  Outcome RunOnDict(std::vector<std::string> args) {
    // The dictionary goes in front, so that a case ending in an option without its value would not
    // swallow "--dict" as that value.
    args.insert(args.begin(), {"--dict", dict_});
    return Run(args);
  }

  test::TempDir dir_;
  std::string dict_;
};

// MatchesRegex must match the whole string, so this pattern also rules out extra fields such as
// "total=". It has no newline, since LastErrLine has removed it.
const char* const kSummary = "candidates=[0-9]+ results=[0-9]+ ms=[0-9]+\\.[0-9][0-9][0-9]";

// With one-letter words allowed, "ab" has four candidates: ab, ba, a and b. One-word rows come out
// as "ab" and "ba", and the two single letters give two rows more because both orderings are kept.
TEST_F(CliTest, PrintsEachAnagramAndTheSummary) {
  const Outcome r = RunOnDict({"--min-len", "1", "--max-words", "3", "--keep-orderings", "ab"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "ab\nba\na b\nb a\n");
  EXPECT_THAT(r.LastErrLine(), MatchesRegex(kSummary));
  // Matched against the whole of stderr, not its last line, so this also shows that nothing else
  // was written there.
  EXPECT_THAT(r.err, MatchesRegex("candidates=4 results=4 ms=[0-9.]+\n"));
}

// The same search as above without --keep-orderings: "b a" uses the same words as "a b", found
// earlier, and is left out.
TEST_F(CliTest, DropsRepeatedOrderingsByDefault) {
  const Outcome r = RunOnDict({"--min-len", "1", "--max-words", "3", "ab"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "ab\nba\na b\n");
}

TEST_F(CliTest, JoinsTheWordsAndSpeaksUtf8BothWays) {
  // The two arguments form one pool of letters. They arrive as UTF-8 with capitals, are matched
  // against dictionary words stored as single code page 1252 bytes in lower case, and are printed
  // as UTF-8 again.
  const Outcome r = RunOnDict({"--keep-orderings", "Ääni", "Öljy"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "ääni öljy\nöljy ääni\n");
}

// A dictionary read otherwise than as code page 1252 with CR LF is named on
// stderr as the window's status bar names it; the plain one adds no line.
TEST_F(CliTest, NamesTheDictionarysReadingWhenItIsNotThePlainOne) {
  const std::string lf = dir_.Write("lf.dic", "kissa\nsika\n");
  // The last line ends in U+03A9, which has no byte in code page 1252. That word is skipped and
  // counted, leaving two of the three words in memory.
  const std::string utf8 = dir_.Write("utf8.dic", "kissa\r\n\xC3\xA4\xC3\xA4ni\r\nsana\xCE\xA9\r\n");
  // The first 40 bytes are the reading line of 35, its newline and "cand", which shows that the
  // summary follows directly. The UTF-8 line below is two bytes longer, hence 42.
  EXPECT_EQ(Run({"--dict", lf, "kissa"}).err.substr(0, 40), "2 sanaa muistissa (LF-rivinvaihdot)\ncand");
  EXPECT_EQ(Run({"--dict", utf8, "kissa"}).err.substr(0, 42), "2 sanaa muistissa (UTF-8, 1 ohitettu)\ncand");
  EXPECT_THAT(RunOnDict({"kissa"}).err, MatchesRegex(std::string(kSummary) + "\n"));
}

TEST_F(CliTest, CountPrintsNoRows) {
  const Outcome r = RunOnDict({"--count", "--min-len", "1", "--max-words", "3", "--keep-orderings", "ab"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, IsEmpty());
  EXPECT_THAT(r.LastErrLine(), MatchesRegex("candidates=4 results=4 ms=[0-9.]+"));
}

TEST_F(CliTest, LimitStopsTheRun) {
  const Outcome r =
      RunOnDict({"--limit", "2", "--min-len", "1", "--max-words", "3", "--keep-orderings", "ab"});
  EXPECT_EQ(r.status, 0);
  // The limit keeps the beginning of the unlimited list: the first two of the four rows ab, ba, a
  // b, b a.
  EXPECT_EQ(r.out, "ab\nba\n");
  EXPECT_THAT(r.LastErrLine(), HasSubstr("results=2 "));
}

TEST_F(CliTest, NumberMayHaveAPlusSign) {
  const Outcome r =
      RunOnDict({"--limit", "+2", "--min-len=+1", "--max-words", "3", "--keep-orderings", "ab"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "ab\nba\n");
}

// A pinned word may be longer than any dictionary word, and its row longer
// than the tool's output buffer (64 KiB, a byte of code page 1252 counted as
// the three of UTF-8 at most): it is printed whole, in UTF-8.
TEST_F(CliTest, RowLongerThanTheOutputBufferIsPrintedWhole) {
  // (An argument holds at most 128 KiB.)
  for (const std::string& letter : {std::string("a"), std::string("ä")}) {
    std::string word;
    for (int i = 0; i < 40000; ++i) word += letter;
    const Outcome r = RunOnDict({"--include", word, word});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == word + "\n") << letter << ": " << r.out.size() << " bytes";
    EXPECT_THAT(r.LastErrLine(), HasSubstr("results=1 "));
  }
}

// An empty result is a successful run: the status stays 0, a message names the text searched, and
// the summary still comes last.
TEST_F(CliTest, NothingFoundIsNoError) {
  const Outcome r = RunOnDict({"zzz"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, IsEmpty());
  EXPECT_THAT(r.err, HasSubstr("0 anagrammia sanoille 'zzz'.\n"));
  EXPECT_THAT(r.LastErrLine(), MatchesRegex("candidates=0 results=0 ms=[0-9.]+"));
}

// Each limit is within its own range, so the pair is accepted although no word can be both at
// least 5 and at most 2 letters long. A value outside the range, such as 0 or 37, is refused with
// status 2 in the failure cases.
TEST_F(CliTest, MinAboveMaxIsPassedOnAndFindsNothing) {
  const Outcome r = RunOnDict({"--min-len", "5", "--max-len", "2", "kissa"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, IsEmpty());
  EXPECT_THAT(r.LastErrLine(), HasSubstr("results=0 "));
}

TEST_F(CliTest, FindsItsDefaultDictionaryBesideItself) {
  // The copy gets a dictionary of its own in the test's folder, while the child keeps the test's
  // working directory. The row can therefore only come from a lookup by the tool's own location.
  const std::filesystem::path copy = dir_.Path() / "kirjainlaari-cli";
  std::filesystem::copy_file(KL_CLI_PATH, copy);
  dir_.Write("suomi.dic", "kas\r\nsa\r\n");
  const Outcome r = Run({"--min-len", "1", "kassa"}, "", copy.string());
  EXPECT_EQ(r.status, 0);
  // The letters of "kassa" split exactly into k-a-s and s-a. Only one ordering is printed, as
  // repeated ones are dropped by default.
  EXPECT_EQ(r.out, "kas sa\n");
}

// --names: the names list beside the tool after the dictionary's words (its
// own copy here, with lists of its own beside it).
struct NamesCase {
  const char* name;
  std::vector<std::string> args;
  const char* out;
  const char* summary;  // a regular expression for the last line of stderr
};
// GoogleTest finds this overload by the argument's type and names the case with it in failure
// messages; without it the struct would be shown as raw bytes.
void PrintTo(const NamesCase& c, std::ostream* os) {
  *os << c.name;
}

class CliNamesTest : public CliTest, public ::testing::WithParamInterface<NamesCase> {};

TEST_P(CliNamesTest, NamesFollowTheDictionarysWords) {
  const NamesCase& c = GetParam();
  // Running a copy lets the test put its own suomi.dic and nimet.dic beside the tool without
  // touching the lists next to the built one.
  const std::filesystem::path copy = dir_.Path() / "kirjainlaari-cli";
  std::filesystem::copy_file(KL_CLI_PATH, copy);
  dir_.Write("suomi.dic", "ja\r\nkas\r\n");
  dir_.Write("nimet.dic", "aino\r\nkas\r\nari\r\nira\r\n");
  dir_.Write("nimet.dic.freq", "ari\t3\t3\tf\r\nira\t12\t12\tf\r\n");
  std::vector<std::string> args = c.args;
  for (std::string& a : args) {
    // The case table is built before a fixture exists, so the path of test.dic can only be filled
    // in here, on this test's own copy of the arguments.
    if (a == "@own") a = dict_;
  }
  const Outcome r = Run(args, "", copy.string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, c.out);
  EXPECT_THAT(r.LastErrLine(), MatchesRegex(c.summary));
}

// In the "rai ja" cases "ja" leaves the letters r, a and i, which fit both "ari" and "ira": three
// candidates and two rows. Found order follows nimet.dic, with ari first; best order puts ira
// first, as its count of 12 beats 3. In "sakari", taking out "kas" leaves a, r and i for the same
// two names.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliNamesTest,
    ::testing::Values(
        NamesCase{"WithoutNamesNone", {"aino ja"}, "", "candidates=1 results=0 .*"},
        NamesCase{"NameAfterWord", {"--names", "aino ja"}, "ja aino\n", "candidates=2 results=1 .*"},
        // "kas" is in both lists and is used once.
        NamesCase{"WordInBothOnce", {"--names", "kas ja"}, "ja kas\n", "candidates=2 results=1 .*"},
        NamesCase{"FoundOrder", {"--names", "rai ja"}, "ja ari\nja ira\n", "candidates=3 results=2 .*"},
        // nimet.dic.freq ranks the commoner name first, first names before other words.
        NamesCase{"BestFirstByTheNamesTable",
                  {"--names", "--order", "best", "rai ja"},
                  "ira ja\nari ja\n",
                  "candidates=3 results=2 .*"},
        // A dictionary given elsewhere; the names still from beside the tool.
        NamesCase{"OwnDictionaryAndNames",
                  {"--dict", "@own", "--names", "--min-len", "1", "sakari"},
                  "kas ari\nkas ira\n",
                  "candidates=[0-9]+ results=2 .*"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, NamesWithoutTheListBesideTheToolIsRefused) {
  const std::filesystem::path copy = dir_.Path() / "kirjainlaari-cli";
  std::filesystem::copy_file(KL_CLI_PATH, copy);
  // The dictionary is given explicitly, so the names list is the one file that can be lacking
  // here, and the message must carry its full path.
  const Outcome r = Run({"--dict", dict_, "--names", "kissa"}, "", copy.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("sanastoa ei löydy: " + (dir_.Path() / "nimet.dic").string()));
  EXPECT_THAT(r.out, IsEmpty());
}

// --compounds: a first part of the list beside the dictionary joined to a
// word; a missing list is said, and the run goes on without compounds.
TEST_F(CliTest, CompoundsFromTheListBesideTheDictionary) {
  const std::string dict = dir_.Write("oma.dic", test::DictionaryBytes({"kahvi", "kuppi", "ja"}));
  const std::vector<std::string> args = {"--dict", dict, "--compounds", "--max-words", "1", "kuppi kahvi"};
  const Outcome missing = Run(args);
  EXPECT_EQ(missing.status, 0) << missing.err;
  EXPECT_THAT(missing.out, IsEmpty());
  EXPECT_THAT(missing.err, HasSubstr("Yhdyssanojen alkuosien luetteloa " + dict + ".alku ei voitu lukea"));
  dir_.Write("oma.dic.alku", "kahvi\t3\t5\tn\r\nkuppi\t2\t5\tn\r\n");
  const Outcome r = Run(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "kahvikuppi\nkuppikahvi\n");
  EXPECT_THAT(r.LastErrLine(), MatchesRegex("candidates=4 results=2 .*"));
  // Off, the list is not used.
  const Outcome off = Run({"--dict", dict, "--max-words", "1", "kuppi kahvi"});
  EXPECT_THAT(off.out, IsEmpty());
}

struct FailureCase {
  const char* name;
  std::vector<std::string> args;
  // In the cases below, 2 goes with arguments that cannot be parsed or converted, and 1 with a
  // dictionary, text or pinned word that was understood but cannot be searched with.
  int status;
  const char* message;  // expected in stderr
};
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class CliFailureTest : public CliTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CliFailureTest, ExitsWithAMessage) {
  const FailureCase& c = GetParam();
  std::vector<std::string> args = c.args;
  std::string message = c.message;
  // Replaces the first occurrence only and leaves text without the placeholder alone. It works
  // inside a longer string, so "@dict/x.dic" becomes a path that runs through a regular file.
  const auto replace = [](std::string& text, const std::string& from, const std::string& to) {
    if (const auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
  };
  for (std::string& a : args) {
    replace(a, "@dict", dict_);
    if (a == "@empty") a = dir_.Write("empty.dic", "");
    if (a == "@fifo") {
      a = (dir_.Path() / "putki.dic").string();
      // Nobody opens the other end of this pipe. A tool that simply opened it for reading would
      // block, and Spawn would wait with it, so the case also shows that the tool gets past the
      // pipe without waiting.
      ASSERT_EQ(mkfifo(a.c_str(), 0600), 0);
    }
  }
  // The expected message may contain the same path, so it has to be filled in the same way as the
  // arguments.
  replace(message, "@dict", dict_);
  const Outcome r = Run(args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_THAT(r.out, IsEmpty());
  EXPECT_THAT(r.err, HasSubstr(message));
  EXPECT_THAT(r.err, ::testing::Not(HasSubstr("asetuksista")));
  EXPECT_THAT(r.err, ::testing::Not(ContainsRegex("candidates=[0-9]")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFailureTest,
    ::testing::Values(
        // What is wrong with the path, in the tool's words, with the system's
        // text where it has one; never the window's advice to open the settings.
        FailureCase{"MissingDictionary",
                    {"--dict", "/ei/ole.dic", "kissa"},
                    1,
                    "kirjainlaari-cli: sanastoa ei löydy: /ei/ole.dic: No such file or directory\n"},
        FailureCase{
            "DictionaryIsAFolder", {"--dict", "/tmp", "kissa"}, 1, "sanasto on kansio, ei tiedosto: /tmp\n"},
        FailureCase{"DictionaryIsADevice",
                    {"--dict", "/dev/null", "kissa"},
                    1,
                    "sanasto on laite, ei tiedosto: /dev/null\n"},
        FailureCase{
            "DictionaryIsAPipe", {"--dict", "@fifo", "kissa"}, 1, "sanasto ei ole tavallinen tiedosto"},
        FailureCase{"DictionaryUnderAFile",
                    {"--dict", "@dict/x.dic", "kissa"},
                    1,
                    "sanastoa ei löydy: @dict/x.dic: Not a directory\n"},
        // Opens, but cannot be read from its start: the system's text follows the path.
        FailureCase{"UnreadableDictionary",
                    {"--dict", "/proc/self/mem", "kissa"},
                    1,
                    "kirjainlaari-cli: sanaston lukeminen epäonnistui: /proc/self/mem: Input/output error\n"},
        FailureCase{"EmptyDictionary", {"--dict", "@empty", "kissa"}, 1, "Sanoja ei ole ladattu!\n"},
        FailureCase{"EmptyText", {"--dict", "@dict", ""}, 1, "Anna sanat, joista anagrammi luodaan!\n"},
        FailureCase{"TooShort",
                    {"--dict", "@dict", "--min-words", "2", "--min-len", "3", "kissa"},
                    1,
                    "Antamasi teksti on lyhyempi kuin lyhin sallittu anagrammi!\n"},
        FailureCase{"Unmappable", {"--dict", "@dict", "kissa", "中"}, 2, "U+4E2D (中)"},
        FailureCase{"InvalidUtf8", {"--dict", "@dict", "\xE4"}, 2, "UTF-8"},
        FailureCase{"DictionaryNameNotUtf8",
                    {"--dict", "/tmp/\xFF.dic", "kissa"},
                    2,
                    "kirjainlaari-cli: sanaston nimi ei ole kelvollista UTF-8:aa\n"},
        FailureCase{"DictionaryNameUnmappable",
                    {"--dict", "/tmp/中.dic", "kissa"},
                    2,
                    "sanaston nimessä on merkki, jota ei ole merkistössä Windows-1252: /tmp/中.dic\n"},
        FailureCase{"UnknownOption", {"--dict", "@dict", "--max-word", "3", "kissa"}, 2, "--max-word"},
        FailureCase{"NoText", {"--dict", "@dict", "--count"}, 2, "TEKSTI"},
        FailureCase{"LimitZero", {"--dict", "@dict", "--min-len", "0", "kissa"}, 2, "--min-len"},
        FailureCase{"LimitAbove36", {"--dict", "@dict", "--max-words", "37", "kissa"}, 2, "--max-words"},
        FailureCase{"NotANumber",
                    {"--dict", "@dict", "--max-len", "x", "kissa"},
                    2,
                    "--max-len: arvo ei ole kokonaisluku (annettu: x)"},
        FailureCase{"LimitInExponentForm",
                    {"--dict", "@dict", "--limit", "1e3", "kissa"},
                    2,
                    "--limit: arvo ei ole kokonaisluku (annettu: 1e3)"},
        FailureCase{"ThreadsAsAFraction",
                    {"--dict", "@dict", "--threads=1.5", "kissa"},
                    2,
                    "--threads: arvo ei ole kokonaisluku (annettu: 1.5)"},
        FailureCase{"LimitOfASignAlone",
                    {"--dict", "@dict", "--limit", "+", "kissa"},
                    2,
                    "--limit: arvo ei ole kokonaisluku (annettu: +)"},
        FailureCase{"LimitOfTwoSigns",
                    {"--dict", "@dict", "--limit", "+-1", "kissa"},
                    2,
                    "--limit: arvo ei ole kokonaisluku (annettu: +-1)"},
        FailureCase{"MissingValue", {"--dict", "@dict", "kissa", "--max-len"}, 2, "--max-len"},
        FailureCase{"NegativeLimit",
                    {"--dict", "@dict", "--limit", "-1", "kissa"},
                    2,
                    "--limit: arvon pitää olla 0 tai suurempi"},
        FailureCase{"LimitPast32Bits",
                    {"--dict", "@dict", "--limit", "2147483648", "kissa"},
                    2,
                    "--limit: arvo on liian suuri, suurin sallittu on 2147483647 (annettu: 2147483648)"},
        FailureCase{"LimitPast64Bits",
                    {"--dict", "@dict", "--limit", "99999999999999999999", "kissa"},
                    2,
                    "--limit: arvo on liian suuri"},
        FailureCase{"HugeLimit", {"--dict", "@dict", "--limit", "99999999999999", "kissa"}, 2, "liian suuri"},
        // The order and the words that steer the search.
        FailureCase{"UnknownOrder",
                    {"--dict", "@dict", "--order", "worst", "kissa"},
                    2,
                    "--order: arvon pitää olla found tai best (annettu: worst)"},
        FailureCase{
            "OrderWithoutValue", {"--dict", "@dict", "kissa", "--order"}, 2, "--order tarvitsee arvon"},
        FailureCase{
            "IncludeWithoutWord", {"--dict", "@dict", "kissa", "--include"}, 2, "--include tarvitsee sanan"},
        FailureCase{
            "ExcludeEmpty", {"--dict", "@dict", "--exclude=", "kissa"}, 2, "--exclude tarvitsee sanan"},
        // Parted at spaces, these are no word at all: refused as the empty one.
        FailureCase{"IncludeOnlySpaces",
                    {"--dict", "@dict", "--include", "   ", "kissa"},
                    2,
                    "--include tarvitsee sanan"},
        FailureCase{
            "ExcludeOnlySpaces", {"--dict", "@dict", "--exclude= ", "kissa"}, 2, "--exclude tarvitsee sanan"},
        FailureCase{
            "IncludeUnmappable", {"--dict", "@dict", "--include", "łoś", "kissa"}, 2, "--include: sanassa"},
        FailureCase{"CountAllTakesNoValue",
                    {"--dict", "@dict", "--count-all=1", "kissa"},
                    2,
                    "--count-all ei ota arvoa"},
        FailureCase{"PinnedWordNotInTheText",
                    {"--dict", "@dict", "--include", "Äiti", "kissa"},
                    1,
                    "Pidettävän sanan 'äiti' kirjaimia ei ole annetussa tekstissä!\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// --order, --include, --exclude and --count-all: the rows on stdout and the
// summary. test.dic has no commonness table, so lines rank by their shape:
// a word of two letters before two words of one, and a word of the source last.
struct SteeringCase {
  const char* name;
  std::vector<std::string> args;
  const char* out;
  const char* summary;  // a regular expression for the last line of stderr
};
void PrintTo(const SteeringCase& c, std::ostream* os) {
  *os << c.name;
}

class CliSteeringTest : public CliTest, public ::testing::WithParamInterface<SteeringCase> {};

TEST_P(CliSteeringTest, PrintsTheRowsAndTheSummary) {
  const SteeringCase& c = GetParam();
  // Shared by the cases, so that one-letter words and rows of up to three words are possible; a
  // case lists only what it steers.
  std::vector<std::string> args = {"--min-len", "1", "--max-words", "3"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const Outcome r = RunOnDict(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, c.out);
  EXPECT_THAT(r.LastErrLine(), MatchesRegex(c.summary));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliSteeringTest,
    ::testing::Values(
        SteeringCase{"FoundIsTheDefault",
                     {"--order", "found", "ba"},
                     "ab\nba\na b\n",
                     "candidates=4 results=3 ms=[0-9.]+"},
        SteeringCase{"BestFirstTiesInFoundOrder",
                     {"--order=best", "--keep-orderings", "ab"},
                     "ba\na b\nb a\nab\n",
                     "candidates=4 results=4 ms=[0-9.]+"},
        SteeringCase{"BestFirstPutsTheBetterFirst",
                     {"--order", "best", "saika", "s"},
                     "sika sa\na kissa\n",
                     "candidates=[0-9]+ results=2 ms=[0-9.]+"},
        SteeringCase{"FoundOrderOfTheSame",
                     {"saika", "s"},
                     "a kissa\nsika sa\n",
                     "candidates=[0-9]+ results=2 ms=[0-9.]+"},
        SteeringCase{"BestFirstCounted",
                     {"--order=best", "--count", "--limit", "0", "--keep-orderings", "ab"},
                     "",
                     "candidates=4 results=4 ms=[0-9.]+"},
        SteeringCase{"BestFirstCountedToTheLimit",
                     {"--order=best", "--count", "--limit", "3", "--keep-orderings", "ab"},
                     "",
                     "candidates=4 results=3 ms=[0-9.]+"},
        SteeringCase{"BestFirstKeepsTheLimitsBest",
                     {"--order", "best", "--limit", "1", "--keep-orderings", "b", "a"},
                     "ab\n",
                     "candidates=4 results=1 ms=[0-9.]+"},
        SteeringCase{"Include", {"--include", "B", "ab"}, "b a\n", "candidates=1 results=1 ms=[0-9.]+"},
        SteeringCase{
            "IncludeEveryLetter", {"--include", "ab", "ab"}, "ab\n", "candidates=0 results=1 ms=[0-9.]+"},
        SteeringCase{"ExcludeRepeated",
                     {"--exclude", "ab", "--exclude", "BA", "ab"},
                     "a b\n",
                     "candidates=2 results=1 ms=[0-9.]+"},
        // A word given to both --include and --exclude: the later wins, whatever its case.
        SteeringCase{"IncludeThenExclude",
                     {"--include", "kissa", "--exclude", "KISSA", "kissa"},
                     "",
                     "candidates=[0-9]+ results=0 ms=[0-9.]+"},
        SteeringCase{"ExcludeThenInclude",
                     {"--exclude", "kissa", "--include", "kissa", "kissa"},
                     "kissa\n",
                     "candidates=0 results=1 ms=[0-9.]+"},
        SteeringCase{"IncludeThenExcludeAmongOthers",
                     {"--include", "b", "--exclude", "sika", "--exclude", "B", "ab"},
                     "ab\nba\n",
                     "candidates=3 results=2 ms=[0-9.]+"},
        SteeringCase{"CountAll",
                     {"--count-all", "--limit", "1", "--keep-orderings", "ab"},
                     "",
                     "candidates=4 results=1 total=4 ms=[0-9.]+"},
        SteeringCase{"CountAllWithExcluded",
                     {"--count-all", "--exclude", "a", "--keep-orderings", "ab"},
                     "",
                     "candidates=3 results=2 total=2 ms=[0-9.]+"}),
    [](const auto& info) { return std::string(info.param.name); });

// --count-all lists nothing before it counts: its results= is still the
// number of rows the search finds up to the limit, as --count gives it.
TEST_F(CliTest, CountAllGivesTheRowsTheSearchFinds) {
  const auto results = [](const std::string& summary) {
    const auto at = summary.find("results=");
    return at == std::string::npos ? std::string() : summary.substr(at, summary.find(' ', at) - at);
  };
  for (const std::vector<std::string>& source :
       {std::vector<std::string>{"--keep-orderings", "ab"}, std::vector<std::string>{"saika", "s"},
        std::vector<std::string>{"--keep-orderings", "saika", "s"}}) {
    for (const char* limit : {"0", "1", "2", "3", "1000"}) {
      std::vector<std::string> args = {"--min-len", "1", "--max-words", "3", "--limit", limit};
      args.insert(args.end(), source.begin(), source.end());
      std::vector<std::string> counted = args;
      counted.insert(counted.begin(), "--count");
      std::vector<std::string> all = args;
      all.insert(all.begin(), "--count-all");
      const Outcome search = RunOnDict(counted);
      const Outcome count = RunOnDict(all);
      ASSERT_EQ(search.status, 0) << search.err;
      ASSERT_EQ(count.status, 0) << count.err;
      EXPECT_FALSE(results(search.LastErrLine()).empty());
      EXPECT_EQ(results(count.LastErrLine()), results(search.LastErrLine()))
          << "--limit " << limit << " " << source.back() << ": " << count.LastErrLine();
    }
  }
}

// Memory running short, under an address-space limit as a user's `ulimit -v`
// sets it: in a long search and amid many rows the search gives up what it
// remembers and goes on within the memory it has (status 0, the summary);
// best first keeping every row stops with what it found, the message and
// the summary (status 1); a dictionary larger than the memory ends with the
// message and status 1, and no run, no summary. Never abort().
struct MemoryCase {
  const char* name;
  std::vector<std::string> args;  // "@big": a dictionary of 40 million words
  int status;
  const char* message;  // on stderr, "" for none
  bool summary;         // stderr's last line is the summary
};
void PrintTo(const MemoryCase& c, std::ostream* os) {
  *os << c.name;
}

class CliMemoryTest : public CliTest, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(CliMemoryTest, EndsWithTheMessage) {
#ifdef KL_CLI_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit under the limit";
#endif
  const MemoryCase& c = GetParam();
  std::vector<std::string> args{"-c", "ulimit -v 200000 && exec \"$0\" \"$@\"", KL_CLI_PATH};
  for (const std::string& a : c.args) {
    if (a != "@big") {
      args.push_back(a);
      continue;
    }
    const std::filesystem::path big = dir_.Path() / "suuri.dic";
    std::ofstream out(big, std::ios::binary);
    const std::string block = [] {
      std::string b;
      for (int i = 0; i < 1 << 18; ++i) b += "ab\r\n";
      return b;
    }();
    for (int i = 0; i < 40'000'000 / (1 << 18); ++i)
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    args.push_back(big.string());
  }
  const Outcome r = Run(args, "/dev/null", "/bin/sh");
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_THAT(r.err, HasSubstr(c.message));
  if (c.summary) {
    EXPECT_THAT(r.LastErrLine(), MatchesRegex(kSummary));
  } else {
    EXPECT_THAT(r.err, ::testing::Not(ContainsRegex("candidates=[0-9]")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliMemoryTest,
    ::testing::Values(
        MemoryCase{"LongSearch",
                   {"--count", "--min-len", "1", "--max-words", "36", "suomenkielinenanagrammigeneraattori"},
                   0,
                   "",
                   true},
        MemoryCase{
            "ManyRows", {"--max-words", "10", "--limit", "200000", "kirjainlaariohjelmointi"}, 0, "", true},
        MemoryCase{"BestFirstKeepingEveryRow",
                   {"--order", "best", "--limit", "0", "--max-words", "4", "--keep-orderings", "--threads",
                    "1", "sibeliuksen viulukonsertto"},
                   1,
                   "Muisti loppui kesken. Haku pysäytettiin; jo löytyneet anagrammit säilyvät.\n",
                   true},
        MemoryCase{"LargeDictionary",
                   {"--dict", "@big", "kissa"},
                   1,
                   "suuri.dic: Muisti loppui kesken sanastoa luettaessa.\n",
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// A search that takes minutes on the default dictionary, stopped by Ctrl-C:
// with stderr on a terminal the progress line shows while it runs and is
// erased before the summary; into a file there is only the summary.
class CliInterruptTest : public CliTest, public ::testing::WithParamInterface<bool> {};

// Whether process `pid` has a handler of its own for SIGINT (Linux's
// /proc/PID/status, the mask of caught signals).
bool CatchesInterrupt(pid_t pid) {
  // For a process that no longer exists the file does not open, the loop is not entered and the
  // answer is false.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // The mask is hexadecimal with signal n at bit n - 1. SIGINT is 2, so a mask ending in 2
    // shifted right by 1 gives 1. The text after the 7 characters of the label starts with a tab,
    // which stoull skips.
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1)) & 1;
  }
  return false;
}

TEST_P(CliInterruptTest, CtrlCEndsWithTheSummary) {
  const bool terminal = GetParam();
  std::string source;
  for (int i = 0; i < 20; ++i) source += "suomi";
  const std::vector<std::string> args{"--count", "--limit", "0", "--max-words", "36", source};

  int master = -1;
  int errFd = -1;
  const std::string errPath = (dir_.Path() / "err.txt").string();
  if (terminal) {
    ASSERT_EQ(openpty(&master, &errFd, nullptr, nullptr, nullptr), 0);
  } else {
    errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(errFd, 0);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
  std::vector<std::string> all{KL_CLI_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, KL_CLI_PATH, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(errFd);

  // Reads the terminal until `until` says stop or `seconds` pass.
  std::string err;
  const auto readTerminal = [&](auto until, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!until() && std::chrono::steady_clock::now() < end) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) return;  // EIO: the tool has closed its end
      err.append(buffer, static_cast<std::size_t>(n));
    }
  };
  const std::string progress = "ensimmäisiä sanoja ";
  if (terminal) {
    // The first line comes once the run is under way, which on the bundled
    // dictionary and a loaded machine can take most of a minute.
    readTerminal([&] { return err.find(progress) != std::string::npos; }, 180);
  } else {
    // Into a file nothing shows while it runs: the tool is in its run once
    // it catches Ctrl-C (it starts to just before; a slow start, as under
    // the sanitizers, must not meet the signal's default).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!CatchesInterrupt(pid) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  ::kill(pid, SIGINT);
  if (terminal) readTerminal([] { return false; }, 60);
  int wstatus = 0;
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  if (terminal) {
    ::close(master);
  } else {
    err = ReadAll(errPath);
  }

  ASSERT_TRUE(WIFEXITED(wstatus)) << err;
  EXPECT_EQ(WEXITSTATUS(wstatus), 130);
  EXPECT_THAT(err, ContainsRegex("candidates=[0-9]+ results=[0-9]+ ms=[0-9.]+"));
  const auto summary = err.rfind("candidates=");
  if (terminal) {
    const auto lastLine = err.rfind(progress);
    ASSERT_NE(lastLine, std::string::npos) << err;
    EXPECT_THAT(err.substr(0, lastLine), ::testing::StartsWith("\r"));
    // After the last drawing: blanks over it, then the cursor back at the start.
    const std::string afterwards = err.substr(lastLine, summary - lastLine);
    EXPECT_THAT(afterwards, ContainsRegex("\r {20,}\r")) << afterwards;
  } else {
    EXPECT_THAT(err, ::testing::Not(HasSubstr(progress)));
    EXPECT_THAT(err, ::testing::Not(HasSubstr("\r")));
  }
}

INSTANTIATE_TEST_SUITE_P(Stderr, CliInterruptTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Terminal" : "File"; });

// Ctrl-C before the run, while the dictionary is read on a first start (no
// cache yet: a good part of a second on the default dictionary) stops the
// run at its first pump, with the summary; SIGTERM, as `timeout` sends it,
// likewise. The parent may have left Ctrl-C ignored, as a shell does for a
// background job, or the signal blocked and already waiting, which makes the
// moment of its coming exact.
enum class EarlySignal { WaitingAtTheStart, WhileTheDictionaryLoads };

struct EarlyCase {
  const char* name;
  int signal;
  EarlySignal when;
  int status;
};
void PrintTo(const EarlyCase& c, std::ostream* os) {
  *os << c.name;
}

class CliEarlyInterruptTest : public CliTest, public ::testing::WithParamInterface<EarlyCase> {};

// Whether process `pid` has a file open whose path ends in `name`.
bool HasOpen(pid_t pid, const std::string& name) {
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && target.ends_with(name)) return true;
  }
  return false;
}

TEST_P(CliEarlyInterruptTest, StopsTheRunWithTheSummary) {
  const EarlyCase& c = GetParam();
  const EarlySignal when = c.when;
  // Seconds on one thread to its end.
  const std::vector<std::string> args{KL_CLI_PATH,   "--threads", "1",
                                      "--count",     "--limit",   "0",
                                      "--max-words", "3",         "suomen tasavallan presidentti"};
  std::vector<char*> argv;
  std::vector<std::string> all = args;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env{"XDG_CACHE_HOME=" + (dir_.Path() / "cache").string()};
  for (char** e = environ; *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with("XDG_CACHE_HOME=")) env.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string errPath = (dir_.Path() / "err.txt").string();
  const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int nullFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(errFd, 0);
  ASSERT_GE(nullFd, 0);

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Only calls that are safe between fork and exec.
    ::dup2(nullFd, STDOUT_FILENO);
    ::dup2(errFd, STDERR_FILENO);
    if (when == EarlySignal::WaitingAtTheStart) {
      sigset_t blocked;
      sigemptyset(&blocked);
      sigaddset(&blocked, c.signal);
      ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
      ::kill(::getpid(), c.signal);  // waits, blocked, through exec
    } else if (c.signal == SIGINT) {
      ::signal(SIGINT, SIG_IGN);
    }
    ::execve(args[0].c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(errFd);
  ::close(nullFd);
  int wstatus = 0;
  bool ended = false;
  if (when == EarlySignal::WhileTheDictionaryLoads) {
    // The dictionary is open from before its first byte is read until its
    // cache is written; the cache's folder stays once that has begun.
    const std::filesystem::path cache = dir_.Path() / "cache" / "kirjainlaari";
    while (!HasOpen(pid, "/suomi.dic") && !std::filesystem::exists(cache) &&
           !(ended = ::waitpid(pid, &wstatus, WNOHANG) == pid))
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (!ended) ::kill(pid, c.signal);
  }
  if (!ended) {
    ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
  }
  const Outcome r{WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, "", ReadAll(errPath)};
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_THAT(r.LastErrLine(), MatchesRegex(kSummary));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliEarlyInterruptTest,
    ::testing::Values(EarlyCase{"WaitingAtTheStart", SIGINT, EarlySignal::WaitingAtTheStart, 130},
                      EarlyCase{"WhileTheDictionaryLoads", SIGINT, EarlySignal::WhileTheDictionaryLoads, 130},
                      EarlyCase{"TermWaitingAtTheStart", SIGTERM, EarlySignal::WaitingAtTheStart, 143},
                      EarlyCase{"TermWhileTheDictionaryLoads", SIGTERM, EarlySignal::WhileTheDictionaryLoads,
                                143}),
    [](const auto& info) { return std::string(info.param.name); });

// Help that was asked for is normal output with status 0, so it can be piped; after a mistyped
// option the same usage line goes to stderr with status 2, as the next test checks.
TEST_F(CliTest, HelpGoesToStdout) {
  const Outcome r = Run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("kirjainlaari-cli [valitsimet] TEKSTI"));
  EXPECT_THAT(r.out, HasSubstr("--keep-orderings"));
  EXPECT_THAT(r.out, HasSubstr("--names "));
  EXPECT_THAT(r.err, IsEmpty());
}

TEST_F(CliTest, UsageAccompaniesAMistypedOption) {
  const Outcome r = Run({"--bogus", "kissa"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("kirjainlaari-cli [valitsimet] TEKSTI"));
}

// Single letters a..j and every ordering kept: 3628800 rows, a search long
// enough to go on threads, and ten first words of 362880 rows each, more
// than the lines held between the threads may be.
struct ThreadsCase {
  const char* name;
  std::vector<std::string> args;
  std::int64_t rows;  // in the summary
};
void PrintTo(const ThreadsCase& c, std::ostream* os) {
  *os << c.name;
}

class CliThreadsTest : public CliTest, public ::testing::WithParamInterface<ThreadsCase> {};

TEST_P(CliThreadsTest, GiveTheRowsOfOneThread) {
  const std::string letters =
      dir_.Write("letters.dic", test::DictionaryBytes({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}));
  std::vector<std::string> args{"--dict",      letters, "--min-len",       "1", "--max-len", "1",
                                "--max-words", "10",    "--keep-orderings"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  args.push_back("abcdefghij");
  // Runs the same arguments with a given number of threads. It changes a copy, so the two runs
  // differ in nothing else.
  const auto on = [&](const char* threads) {
    std::vector<std::string> a = args;
    a.insert(a.begin(), {"--threads", threads});
    return Run(a);
  };
  const Outcome one = on("1");
  const Outcome many = on("3");
  ASSERT_EQ(one.status, 0);
  ASSERT_EQ(many.status, 0);
  // With --count both outputs are empty, so in that case the row counts in the two summaries carry
  // the comparison.
  EXPECT_TRUE(many.out == one.out) << "the rows differ";  // (megabytes: not printed)
  const std::string results = "results=" + std::to_string(GetParam().rows) + " ";
  EXPECT_THAT(one.LastErrLine(), HasSubstr(results));
  EXPECT_THAT(many.LastErrLine(), HasSubstr(results));
}

INSTANTIATE_TEST_SUITE_P(
    Threads, CliThreadsTest,
    ::testing::Values(ThreadsCase{"RowsUpToTheLimit", {"--limit", "1000000"}, 1000000},
                      ThreadsCase{"CountedWithoutLimit", {"--count", "--limit", "0"}, 3628800},
                      ThreadsCase{"CountedToTheLimit", {"--count", "--limit", "1000000"}, 1000000}),
    [](const auto& info) { return std::string(info.param.name); });

// As above with letters that UTF-8 writes in two bytes (ä ö å é): the rows
// that the threads write as they are printed are the bytes one thread prints.
TEST_F(CliTest, ThreadsWriteTheRowsInUtf8AsOneThread) {
  const std::string letters = dir_.Write(
      "letters.dic", test::DictionaryBytes({"\xE4", "\xF6", "\xE5", "\xE9", "a", "b", "c", "d", "e", "f"}));
  const auto on = [&](const char* threads) {
    return Run({"--threads", threads, "--dict", letters, "--min-len", "1", "--max-len", "1", "--max-words",
                "10", "--keep-orderings", "--limit", "1000000",
                "\xC3\xA4\xC3\xB6\xC3\xA5\xC3\xA9"
                "abcdef"});
  };
  const Outcome one = on("1");
  const Outcome many = on("3");
  ASSERT_EQ(one.status, 0);
  ASSERT_EQ(many.status, 0);
  EXPECT_EQ(one.out.substr(0, 24), "\xC3\xA4 \xC3\xB6 \xC3\xA5 \xC3\xA9 a b c d e f\n");
  EXPECT_TRUE(many.out == one.out) << "the rows differ";  // (megabytes: not printed)
  EXPECT_THAT(many.LastErrLine(), HasSubstr("results=1000000 "));
}

// Single letters a..h and every ordering kept: 40320 rows, well over a pipe's buffer.
class CliOutputFailureTest : public CliTest {
protected:
  // A row is 8 letters, 7 spaces and a newline, so the whole output is 40320 times 16, or 645120
  // bytes. Writing has to happen during the search, and a failing stdout cannot go unnoticed in a
  // buffer.
  std::vector<std::string> ManyRows() {
    const std::string letters =
        dir_.Write("letters.dic", test::DictionaryBytes({"a", "b", "c", "d", "e", "f", "g", "h"}));
    return {"--dict",      letters, "--min-len",        "1",       "--max-len", "1",
            "--max-words", "8",     "--keep-orderings", "--limit", "0",         "abcdefgh"};
  }
};

TEST_F(CliOutputFailureTest, AllRowsWithoutLimit) {
  const Outcome r = Run(ManyRows());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 40320);
  EXPECT_THAT(r.LastErrLine(), MatchesRegex("candidates=8 results=40320 ms=[0-9.]+"));
}

TEST_F(CliOutputFailureTest, FullDeviceSaysWhy) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // On Linux each write to this device fails with ENOSPC, as on a full disk.
  const Outcome r = Run(ManyRows(), "/dev/full");
  EXPECT_EQ(r.status, 3);
  // Compared with the whole of stderr: the reason is given once, and no summary follows rows that
  // were lost.
  EXPECT_EQ(r.err, "kirjainlaari-cli: tulostus epäonnistui: No space left on device\n");
}

// A pipe that another program made non-blocking (they share the file) is
// full at times: the tool waits for its reader instead of failing.
TEST_F(CliOutputFailureTest, NonBlockingPipeIsWaitedFor) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
  // One page: each write of the tool (whole rows of some 64 KiB) fills it to its last byte.
  const int capacity = fcntl(fds[0], F_SETPIPE_SZ, 4096);
  ASSERT_GT(capacity, 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<std::string> all{KL_CLI_PATH};
  for (const std::string& a : ManyRows()) all.push_back(a);
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, KL_CLI_PATH, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  // Read nothing until the pipe is full (or the tool has ended), so that a
  // write of the tool finds it full.
  int wstatus = 0;
  bool ended = false;
  for (int queued = 0; queued < capacity && !(ended = waitpid(pid, &wstatus, WNOHANG) == pid);)
    ASSERT_EQ(ioctl(fds[0], FIONREAD, &queued), 0);
  std::string out;
  char buffer[65536];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  if (!ended) {
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  }
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 0);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 40320);
}

TEST_F(CliOutputFailureTest, ClosedPipeEndsQuietly) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // This has to come before the start, or the child would inherit a reading end of its own; the
  // pipe would then fill and block the tool instead of failing.
  close(fds[0]);  // nobody reads: every write fails with EPIPE
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  const std::string errPath = (dir_.Path() / "err.txt").string();
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  const int status = Spawn(KL_CLI_PATH, ManyRows(), actions);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  // By default SIGPIPE would kill the writer and Spawn would return -1. Status 3 shows that the
  // tool lived on to handle the failed write itself.
  EXPECT_EQ(status, 3);
  // A reader that leaves early, as `head` does, is ordinary use, so unlike the full device it
  // brings no message.
  EXPECT_THAT(ReadAll(errPath), IsEmpty());
}

}  // namespace
}  // namespace kl
