// The registry file backend: where it lives, what it keeps, and that neither
// a save killed half-way, nor a second running copy, nor a copy that holds
// the lock, nor a link in the settings folder loses anything.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <sstream>
#include <thread>

#include "settings/registry_file.h"
#include "settings/settings.h"
#include "settings_fixture.h"
#include "test_store.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// The settings key spelt as in the file, root included, for FindKey on a parsed file; tests that
// go through a Registry pass kSettingsKey instead.
constexpr const char* kKeyPath = "HKEY_CURRENT_USER\\Software\\KirjainLaari";

// gtest builds a new fixture object for each test, so store_ is new too. The registry file and its
// .bak, .tmp and .lock neighbours are all named from store_.Where().
class FileRegistry : public ::testing::Test {
protected:
  // The file lies two levels below the store, and the link cases depend on that: they reach the
  // store's own folder with parent_path().parent_path().
  fs::path File() const { return fs::path(store_.Where()) / "KirjainLaari" / "registry.reg"; }

  // Reads in binary so that the \r\n line ends are compared as stored. A file that is missing or
  // cannot be opened gives an empty string, not a failure, and links are followed.
  std::string ReadFile(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Replaces the whole content and makes the folders above it. The unnamed stream closes at the
  // end of its statement, so the bytes are written out before the next step reads them.
  void WriteFile(const fs::path& path, const std::string& text) const {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  // The file as it is now; fails the test when it does not parse.
  RegFile Parsed() const {
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. After a failure the caller gets an empty RegFile and must check its size
    // before indexing into it.
    auto f = ParseRegFile(ReadFile(File()));
    EXPECT_TRUE(f.has_value()) << ReadFile(File());
    return f.value_or(RegFile());
  }

  test::TestStore store_;
};

// Since these values all differ from the defaults, a field that is lost, skipped or reset shows up
// in a plain comparison of two Settings.
Settings Other() {
  return test::NonDefaultSettings();
}

TEST_F(FileRegistry, DamagedFileIsKeptAsBakAtLoadAndTold) {
  // Cut in the middle of "dword" with no line end, as a write that stopped early would leave it.
  // The key line is whole; only the value is broken.
  const std::string garbage = "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\KirjainLaari]\r\n\"Luodut\"=dwor";
  WriteFile(File(), garbage);
  auto registry = CreateFileRegistry(File());

  // Starts from non-default values, so that the comparison below shows that loading really sets
  // the defaults and does not just leave `s` alone.
  Settings s = Other();
  const SettingsLoad load = LoadSettings(s, *registry);
  EXPECT_EQ(s, DefaultSettings());
  EXPECT_EQ(ReadFile(File()), garbage) << "loading leaves the file alone";
  EXPECT_EQ(ReadFile(File().string() + ".bak"), garbage);
  // The space after the path matters: without it, the name of the .bak file, which begins with the
  // same path, would satisfy this check as well.
  EXPECT_NE(load.Problem.find(File().string() + " "), std::string::npos) << load.Problem;
  EXPECT_NE(load.Problem.find(File().string() + ".bak"), std::string::npos) << load.Problem;

  ASSERT_FALSE(SaveSettings(Other(), *registry).has_value());
  // The save must leave the backup as the load made it; a second backup taken now would replace
  // the only copy of the damaged text.
  EXPECT_EQ(ReadFile(File().string() + ".bak"), garbage);
  EXPECT_EQ(LoadSettings(s, *registry).Problem, "") << "told once: the saved file is whole";
  EXPECT_EQ(s, Other());
}

TEST_F(FileRegistry, KeepsKeysAndValuesThatAreNotTheSettings) {
  // Luodut stands between two values that the settings do not know, so the checks below can tell
  // an update in place from a removal followed by an append.
  const std::string mine =
      "REGEDIT4\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Muu]\r\n"
      "\"Oma\"=hex(7):61,00,00\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\KirjainLaari]\r\n"
      "\"NormPos(1024x768)\"=\"1,2,3,4\"\r\n"
      "\"Luodut\"=dword:00000005\r\n"
      "\"Lisatty\"=hex:de,ad\r\n\r\n";
  WriteFile(File(), mine);
  auto registry = CreateFileRegistry(File());
  ASSERT_FALSE(SaveSettings(Other(), *registry).has_value());

  RegFile before = *ParseRegFile(mine);
  RegFile after = Parsed();
  // Still two keys in the same order: the save found the settings key that was there and did not
  // add a second one.
  ASSERT_EQ(after.Keys.size(), 2u);
  EXPECT_EQ(after.Keys[0], before.Keys[0]);
  const auto& values = after.Keys[1].Values;
  // The settings have nine values and one of them, Luodut, is in the file already, so eight are
  // added to the three there: 3 + 8 = 11.
  ASSERT_EQ(values.size(), 11u);
  // Known values keep their place, new ones are added after them.
  EXPECT_EQ(values[0], before.Keys[1].Values[0]);
  // Only the name is compared, because the save changes the value from 5 to 123456.
  EXPECT_EQ(values[1].first, "Luodut");
  EXPECT_EQ(values[2], before.Keys[1].Values[2]);
  EXPECT_EQ(values[3].first, "Sanasto");
}

// --- links in the settings folder ---

struct LinkCase {
  // Also serves as the test's name in gtest, so it may hold only letters, digits and underscores,
  // and must differ from the others in the suite.
  const char* name;
  // Lays out the folder; returns the file that must get the values.
  std::function<fs::path(const fs::path& file)> Make;
};

// gtest finds this overload through the argument's namespace and prints the case's name; otherwise
// it would dump the bytes of the struct.
void PrintTo(const LinkCase& c, std::ostream* os) {
  *os << c.name;
}

class SettingsFolderLinks : public FileRegistry, public ::testing::WithParamInterface<LinkCase> {};

// What a save leaves: the values in the file the links lead to, every link
// still a link, nothing written through a planted link, no temporary file.
TEST_P(SettingsFolderLinks, AreNotWrittenThroughAndLinkedFilesKeepTheirLinks) {
  const fs::path folder = File().parent_path();
  fs::create_directories(folder);
  // Lies one level above the settings folder, where the cases point their planted links.
  const fs::path victim = fs::path(store_.Where()) / "victim.txt";
  WriteFile(victim, "not yours\n");
  // Make needs the folder and the victim in place, and must run before the registry is created, so
  // that the registry meets the links from its first access.
  const fs::path target = GetParam().Make(File());
  // Taken before the save and compared after it: a link must not turn into a plain file, nor a
  // plain file into a link. is_symlink does not follow the link, so a link to a missing file
  // counts too.
  const bool fileIsALink = fs::is_symlink(File());

  auto registry = CreateFileRegistry(File());
  ASSERT_FALSE(SaveSettings(Other(), *registry).has_value());

  EXPECT_EQ(ReadFile(victim), "not yours\n");
  EXPECT_EQ(fs::is_symlink(File()), fileIsALink);
  // The values are checked by two ways: here straight from the file at the end of the links, and
  // below through the settings path.
  auto f = ParseRegFile(ReadFile(target));
  ASSERT_TRUE(f.has_value()) << ReadFile(target);
  Settings s;
  LoadSettings(s, *CreateFileRegistry(File()));
  EXPECT_EQ(s, Other());
  // Looks in both folders, since a temporary file could be left beside the link or beside its
  // target. When no link is involved they are the same folder, and it is searched twice.
  for (const fs::path& dir : {folder, target.parent_path()}) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << "left behind: " << entry.path();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFolderLinks,
    ::testing::Values(LinkCase{"TemporaryNameLinksToAVictim",
                               [](const fs::path& file) {
                                 // A writer that used this fixed temporary name would follow the
                                 // link and overwrite the victim. The planted link itself ends in
                                 // plain ".tmp", so the search for ".tmp-" does not count it.
                                 fs::create_symlink(file.parent_path().parent_path() / "victim.txt",
                                                    file.string() + ".tmp");
                                 return file;
                               }},
                      LinkCase{"BackupNameLinksToAVictim",
                               [](const fs::path& file) {
                                 // A value line ahead of any key makes the file a damaged one,
                                 // which gives a reason to write the backup name where the link
                                 // lies.
                                 std::ofstream(file, std::ios::binary)
                                     << "REGEDIT4\r\n\"x\"=\"before any key\"\r\n";
                                 fs::create_symlink(file.parent_path().parent_path() / "victim.txt",
                                                    file.string() + ".bak");
                                 return file;
                               }},
                      LinkCase{"FileIsARelativeLinkIntoADotfilesFolder",
                               [](const fs::path& file) {
                                 const fs::path dotfiles = file.parent_path().parent_path() / "dotfiles";
                                 fs::create_directories(dotfiles);
                                 std::ofstream(dotfiles / "kirjainlaari.reg", std::ios::binary)
                                     << "REGEDIT4\r\n\r\n";
                                 // A relative link counts from the folder that holds it, so this
                                 // one leads from KirjainLaari up to dotfiles. Resolving it
                                 // against the process's working directory would miss the file.
                                 fs::create_symlink("../dotfiles/kirjainlaari.reg", file);
                                 return dotfiles / "kirjainlaari.reg";
                               }},
                      LinkCase{"FileIsALinkToAFileNotYetThere",
                               [](const fs::path& file) {
                                 const fs::path dotfiles = file.parent_path().parent_path() / "dotfiles";
                                 fs::create_directories(dotfiles);
                                 // The link dangles at first: its folder exists but the file does
                                 // not, so the save has to create new.reg there and keep the link.
                                 fs::create_symlink(dotfiles / "new.reg", file);
                                 return dotfiles / "new.reg";
                               }},
                      LinkCase{"FileIsALinkToALink",
                               [](const fs::path& file) {
                                 const fs::path dotfiles = file.parent_path().parent_path() / "dotfiles";
                                 fs::create_directories(dotfiles);
                                 std::ofstream(dotfiles / "real.reg", std::ios::binary) << "REGEDIT4\r\n\r\n";
                                 fs::create_symlink(dotfiles / "real.reg", dotfiles / "link.reg");
                                 // Two steps from the settings path to the real file. A save that
                                 // followed only the first would replace link.reg, and real.reg
                                 // would still be without the values.
                                 fs::create_symlink(dotfiles / "link.reg", file);
                                 return dotfiles / "real.reg";
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileRegistry, ANewFileIsTheUsersAloneAndAnOldOneKeepsItsMode) {
  auto registry = CreateFileRegistry(File());
  ASSERT_FALSE(SaveSettings(Other(), *registry).has_value());
  struct stat st {};
  ASSERT_EQ(::stat(File().c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Differs from the mode of a new file, so a save that swaps in a fresh file without carrying the
  // old mode over would show 0600 below.
  ASSERT_EQ(::chmod(File().c_str(), 0640), 0);
  ASSERT_FALSE(SaveSettings(DefaultSettings(), *registry).has_value());
  ASSERT_EQ(::stat(File().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// --- damaged lines ---

struct DamagedLineCase {
  // One way to damage a saved file and what it costs. Damage gets the whole text and returns the
  // text to store; Lost then sets the affected fields of the expected settings.
  const char* name;
  std::function<std::string(std::string whole)> Damage;
  std::function<void(Settings&)> Lost;  ///< what the damage costs: those values take their defaults
};

void PrintTo(const DamagedLineCase& c, std::ostream* os) {
  *os << c.name;
}

class DamagedLine : public FileRegistry, public ::testing::WithParamInterface<DamagedLineCase> {};

// Changes the first match only, so `what` must be spelt exactly as the save writes it. If it is
// not found the test is marked failed and the text comes back unchanged.
std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  const auto at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

TEST_P(DamagedLine, CostsOnlyItselfAndTheUserIsToldOnce) {
  auto registry = CreateFileRegistry(File());
  ASSERT_FALSE(SaveSettings(Other(), *registry).has_value());
  // Adds a value that the settings do not know beside the ones they do, and closes the key before
  // the file is read, so that it is part of the text that gets damaged.
  ASSERT_TRUE(registry->OpenKey(kSettingsKey, true));
  ASSERT_TRUE(registry->WriteString("NormPos", "1,2,3,4"));
  registry->CloseKey();
  const std::string damaged = GetParam().Damage(ReadFile(File()));
  WriteFile(File(), damaged);

  Settings expected = Other();
  const Settings defaults = DefaultSettings();
  // Two of the cases leave `expected` as it is: their damage lies outside the settings' own values
  // and must cost none of them.
  GetParam().Lost(expected);
  Settings s;
  const SettingsLoad load = LoadSettings(s, *registry);
  EXPECT_EQ(s, expected);
  // The backup holds the damaged bytes exactly, so what the reader dropped can still be recovered
  // by hand.
  EXPECT_EQ(ReadFile(File().string() + ".bak"), damaged);
  EXPECT_NE(load.Problem.find(File().string() + " "), std::string::npos) << load.Problem;
  EXPECT_NE(load.Problem.find(File().string() + ".bak"), std::string::npos) << load.Problem;

  // The save writes a whole file again, keeps what it does not know, and the next start is quiet.
  ASSERT_FALSE(SaveSettings(s, *registry).has_value());
  EXPECT_EQ(ReadFile(File().string() + ".bak"), damaged);
  ASSERT_TRUE(ParseRegFile(ReadFile(File())).has_value()) << ReadFile(File());
  Settings again;
  // A new registry object, so that the silence comes from the file being whole and not from the
  // first object remembering that it has already told the user.
  EXPECT_EQ(LoadSettings(again, *CreateFileRegistry(File())).Problem, "");
  EXPECT_EQ(again, expected);
  ASSERT_TRUE(registry->OpenKey(kSettingsKey, false));
  EXPECT_EQ(registry->ReadString("NormPos"), "1,2,3,4");
}

// The first two cases break one value each. A line break splits the quoted font name, so neither
// half is a value. A ninth digit makes the number too long for a dword, and Luodut falls back to
// its default instead of being cut to 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedLine,
    ::testing::Values(
        DamagedLineCase{"LineBreakInsideAText",
                        [](std::string w) { return Replaced(w, "Courier New", "Courier\r\nNew"); },
                        [](Settings& s) { s.PrintFont = DefaultSettings().PrintFont; }},
        DamagedLineCase{"NineDigitDword",
                        [](std::string w) { return Replaced(w, "dword:0001e240", "dword:10001e240"); },
                        [](Settings& s) { s.Luodut = DefaultSettings().Luodut; }},
        DamagedLineCase{"DeletionUnderAnotherKey",
                        [](std::string w) {
                          // The damaged line goes under a key of its own, ahead of the settings
                          // key. The match relies on a saved file starting with the header and one
                          // empty line.
                          return Replaced(
                              w, "REGEDIT4\r\n\r\n",
                              "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Muu]\r\n\"Pois\"=-\r\n\r\n");
                        },
                        [](Settings&) {}},
        DamagedLineCase{"GarbageLineAmongTheValues",
                        [](std::string w) { return Replaced(w, "\"FontSize\"", "?!\r\n\"FontSize\""); },
                        [](Settings&) {}},
        DamagedLineCase{"TwoDamagedValues",
                        [](std::string w) {
                          // The inner call takes the digits from Toista, the outer one puts the
                          // unknown escape \q at the start of the dictionary name. Two separate
                          // lines are bad, so exactly two fields fall back to their defaults.
                          return Replaced(Replaced(w, "\"Toista\"=dword:00000001", "\"Toista\"=dword:"),
                                          "\"Sanasto\"=\"", "\"Sanasto\"=\"\\q");
                        },
                        [](Settings& s) {
                          s.Toista = DefaultSettings().Toista;
                          s.Sanasto = DefaultSettings().Sanasto;
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a settings file that exists but cannot be read ---

TEST_F(FileRegistry, AFolderInPlaceOfTheFileIsToldAndNeverReplaced) {
  // The folder is not empty: the check at the end that "x" is still there shows that neither the
  // folder nor its content was cleared away to make room.
  fs::create_directories(File() / "x");
  auto registry = CreateFileRegistry(File());
  Settings s = Other();
  const SettingsLoad load = LoadSettings(s, *registry);
  EXPECT_EQ(s, DefaultSettings());
  EXPECT_NE(load.Problem.find(File().string()), std::string::npos) << load.Problem;
  EXPECT_NE(load.Problem.find("Is a directory"), std::string::npos) << load.Problem;

  // The save is refused as well. Writing after a failed read would put the defaults in place of
  // content that nobody has seen.
  auto error = SaveSettings(s, *registry);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->Message.find(File().string() + ": Is a directory"), std::string::npos) << error->Message;
  EXPECT_TRUE(fs::is_directory(File() / "x"));
}

// Not a regular file, or one larger than any settings file: a pipe would hold
// the start-up until someone wrote to it, a device such as /dev/zero (or a
// sparse file of gigabytes) would fill the memory. Each is told, the defaults
// are used, and it is left as it was.
struct OddFileCase {
  const char* name;
  // Creates the odd file at the given path; the folder is there already.
  std::function<void(const fs::path&)> make;
  // The same words are expected from the load and from the save, only the text that leads up to
  // them differs.
  const char* reason;  // in the message, code page 1252
};

void PrintTo(const OddFileCase& c, std::ostream* os) {
  *os << c.name;
}

class OddSettingsFile : public FileRegistry, public ::testing::WithParamInterface<OddFileCase> {};

TEST_P(OddSettingsFile, IsToldAndNeverReadWholeNorReplaced) {
  const OddFileCase& c = GetParam();
  fs::create_directories(File().parent_path());
  c.make(File());
  // symlink_status looks at the entry itself, so for the link to /dev/zero this records a link,
  // not the device behind it.
  const auto kind = fs::symlink_status(File()).type();
  // Zero stands for "no size to compare". Only the sparse file gets a real one here, as the pipe
  // and the device are not regular files.
  const auto size = fs::is_regular_file(File()) ? fs::file_size(File()) : 0;
  auto registry = CreateFileRegistry(File());
  Settings s = Other();
  // Runs on a thread of its own so that the wait below can give up. The launch policy is needed: a
  // deferred call would not start until get() and could then block for good.
  auto loading = std::async(std::launch::async, [&] { return LoadSettings(s, *registry); });
  if (loading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // Let a reader blocked on a pipe go, so that the test can end.
    ::close(::open(File().c_str(), O_WRONLY | O_NONBLOCK));
    // Leaving the test destroys `loading`, whose destructor waits for the thread. That is why a
    // reader stuck on the pipe has to be let go first.
    FAIL() << "loading did not return";
  }
  // get() must come before `s` is looked at, because until then the other thread may still be
  // writing to it.
  const SettingsLoad load = loading.get();
  EXPECT_EQ(s, DefaultSettings());
  EXPECT_NE(load.Problem.find(File().string() + " ei voi lukea: " + c.reason), std::string::npos)
      << load.Problem;
  auto error = SaveSettings(s, *registry);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->Message.find(File().string() + ": " + c.reason), std::string::npos) << error->Message;
  EXPECT_EQ(fs::symlink_status(File()).type(), kind);
  if (size != 0) {
    EXPECT_EQ(fs::file_size(File()), size);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OddSettingsFile,
    ::testing::Values(OddFileCase{"Pipe", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
                                  "se ei ole tavallinen tiedosto"},
                      OddFileCase{"LinkToDevZero",
                                  [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
                                  "se ei ole tavallinen tiedosto"},
                      OddFileCase{"SparseFileOfThreeGigabytes",
                                  [](const fs::path& f) {
                                    std::ofstream(f, std::ios::binary) << "REGEDIT4\r\n";
                                    // 3 << 30 is 3221225472 bytes, far over the 64 Mt in the
                                    // message. The valid first line stays, so only the size can be
                                    // the reason for refusing. uintmax_t keeps the shift from
                                    // overflowing an int.
                                    fs::resize_file(f, std::uintmax_t{3} << 30);
                                  },
                                  "se on liian suuri (yli 64 Mt)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileRegistry, FileNamesInMessagesAreInTheProgramsCharacterSet) {
  // "jääkarhu" in UTF-8, as the file system has it; code page 1252 in the message.
  const fs::path file = fs::path(store_.Where()) / "j\xC3\xA4\xC3\xA4karhu" / "registry.reg";
  // A folder where the file should be is a simple way to get a message that names the path.
  fs::create_directories(file / "x");
  Settings s;
  const SettingsLoad load = LoadSettings(s, *CreateFileRegistry(file));
  // Each "ä" is two bytes, C3 A4, in the path and must come out as the single byte E4.
  EXPECT_NE(load.Problem.find("/j\xE4\xE4karhu/registry.reg"), std::string::npos) << load.Problem;
}

// Runs `work` in a child process; returns its pid.
template <typename Work>
pid_t Spawn(Work work) {
  pid_t pid = fork();
  if (pid == 0) {
    work();
    // _exit ends the child without destructors, exit handlers or flushing, so its copies of store_
    // and of gtest's state do nothing to what belongs to the parent.
    _exit(0);
  }
  return pid;
}

// A file the user cannot read: the child gives up root first, which would read anything.
TEST_F(FileRegistry, AnUnreadableFileIsToldAndNeverReplaced) {
  auto registry = CreateFileRegistry(File());
  ASSERT_FALSE(SaveSettings(Other(), *registry).has_value());
  const std::string before = ReadFile(File());
  ASSERT_EQ(::chmod(File().c_str(), 0), 0);
  // The folders are opened to everybody, so that the mode of the file is the only thing that can
  // refuse the child.
  fs::permissions(store_.Where(), fs::perms::all, fs::perm_options::add);
  fs::permissions(File().parent_path(), fs::perms::all, fs::perm_options::add);
  const fs::path lock = File().string() + ".lock";
  // The first save left this lock file behind. The child runs under another user id and must be
  // able to open it, or its save could fail on the lock before it gets to the settings file.
  ASSERT_EQ(::chmod(lock.c_str(), 0666), 0) << "the user's own lock file";
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // The group goes first, because after setuid the process no longer has the right to change it.
    // A test run by an ordinary user skips this: mode 0 shuts out the owner too. Exit code 77
    // becomes a skip in the parent.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(77);
    auto mine = CreateFileRegistry(File());
    Settings s = Other();
    const SettingsLoad load = LoadSettings(s, *mine);
    // A failed gtest assertion in the child would not reach the parent, so each check has an exit
    // code of its own, explained at the comparison below.
    if (s != DefaultSettings()) _exit(10);
    if (load.Problem.find(File().string()) == std::string::npos) _exit(11);
    if (load.Problem.find("Permission denied") == std::string::npos) _exit(12);
    auto error = SaveSettings(s, *mine);
    if (!error || error->Message.find(File().string() + ": Permission denied") == std::string::npos)
      _exit(13);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot give up root here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: not the defaults, 11/12: not told, 13: save not refused by name";
  // Gives the owner the right to read back, so that the content can be compared with what it was
  // before.
  ASSERT_EQ(::chmod(File().c_str(), 0600), 0);
  EXPECT_EQ(ReadFile(File()), before);
}

// --- another copy holds the lock ---

// A child that takes the lock and holds it until it is killed, as a stopped copy would.
pid_t HoldLock(const fs::path& lock) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // The child opens the lock file itself. A flock belongs to the open file, and as the parent
    // has no descriptor for it, the lock goes when the child dies.
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(2);
    // Sent only once the lock is held, so when the parent's read returns, the lock is known to be
    // taken.
    if (::write(ready[1], "x", 1) != 1) _exit(3);
    ::alarm(60);
    while (true) ::pause();
  }
  char c = 0;
  ::close(ready[1]);
  // The parent has closed its own write end before this. If the child ends without sending, the
  // read therefore returns 0 instead of blocking, and the caller gets -1.
  if (::read(ready[0], &c, 1) != 1) pid = -1;
  ::close(ready[0]);
  return pid;
}

TEST_F(FileRegistry, ALockHeldElsewhereRefusesTheSaveInTimeNamingTheLock) {
  // A wait of 300 ms for the lock keeps the test short.
  auto registry = CreateFileRegistry(File(), {std::chrono::milliseconds(300)});
  ASSERT_FALSE(SaveSettings(Other(), *registry).has_value());
  const std::string before = ReadFile(File());
  const fs::path lock = File().string() + ".lock";
  const pid_t holder = HoldLock(lock);
  ASSERT_GT(holder, 0);

  int waited = 0;
  SaveOptions options;
  // Counts the calls made during the wait; more than one is required below, so a single call
  // before a blocking wait would not pass.
  options.WhileWaiting = [&] { ++waited; };
  const auto t0 = std::chrono::steady_clock::now();
  auto error = SaveSettings(DefaultSettings(), *registry, nullptr, options);
  const auto took = std::chrono::steady_clock::now() - t0;
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->ValueName, "Sanasto");
  EXPECT_NE(error->Message.find(lock.string() + ": "), std::string::npos) << error->Message;
  EXPECT_GT(waited, 1) << "the window's events go on while it waits";
  // Leaves a slow machine plenty of room over the 300 ms and still catches a save that waits
  // without limit.
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(ReadFile(File()), before);

  ::kill(holder, SIGKILL);
  // The kernel drops the lock when the holder is gone, and waitpid makes sure of that before the
  // next save. That save uses the same registry object, which must still work after the refusal.
  ASSERT_EQ(waitpid(holder, nullptr, 0), holder);
  ASSERT_FALSE(SaveSettings(DefaultSettings(), *registry, nullptr, options).has_value());
  Settings s;
  LoadSettings(s, *registry);
  EXPECT_EQ(s, DefaultSettings());
}

// --- two copies at once ---

// Copy B in a process of its own: started together with this one, it counts
// a start and 4 anagrams and closes after copy A has closed.
TEST_F(FileRegistry, TwoCopiesAtOnceKeepEachOthersCounts) {
  Settings stored = Other();
  ASSERT_FALSE(SaveSettings(stored, *CreateFileRegistry(File())).has_value());
  // Two pipes set the order: through `loaded` the child says that it has read the settings,
  // through `go` the parent lets it save.
  int loaded[2], go[2];
  ASSERT_EQ(::pipe(loaded), 0);
  ASSERT_EQ(::pipe(go), 0);
  std::fflush(nullptr);
  const pid_t b = fork();
  if (b == 0) {
    ::alarm(30);
    auto registry = CreateFileRegistry(File());
    Settings s;
    // The counts as they were at load time. Handed to the save, they let it add this copy's own
    // increase to whatever is stored by then, instead of writing its total over it.
    StoredCounters counted = LoadSettings(s, *registry).Counters;
    s.Kaynnistykset += 1;
    char c = 0;
    // Reports that it has loaded, then blocks until copy A has saved.
    if (::write(loaded[1], "x", 1) != 1 || ::read(go[0], &c, 1) != 1) _exit(2);
    s.Luodut += 4;
    s.FontSize = 20;
    _exit(SaveSettings(s, *registry, &counted) ? 3 : 0);
  }
  auto registry = CreateFileRegistry(File());
  Settings a;
  StoredCounters counted = LoadSettings(a, *registry).Counters;
  a.Kaynnistykset += 1;
  char c = 0;
  // Copy A must not save before B has loaded. Otherwise B would start from A's result, and the
  // counts would add up even if saves simply overwrote each other.
  ASSERT_EQ(::read(loaded[0], &c, 1), 1);
  a.Luodut += 78;
  a.FontSize = 30;
  ASSERT_FALSE(SaveSettings(a, *registry, &counted).has_value());
  ASSERT_EQ(::write(go[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(b, &status, 0), b);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  Settings s;
  LoadSettings(s, *CreateFileRegistry(File()));
  // From 123456, A saves 123534. B has 123460 in memory, an increase of 4, and must store 123538;
  // a plain overwrite would leave 123460.
  EXPECT_EQ(s.Luodut, stored.Luodut + 78 + 4);
  // Both copies went from 42 to 43 in memory, yet two starts were counted, so 44 must be stored.
  EXPECT_EQ(s.Kaynnistykset, stored.Kaynnistykset + 2);
  EXPECT_EQ(s.FontSize, 20) << "the other settings: the last writer wins";
  for (int fd : {loaded[0], loaded[1], go[0], go[1]}) ::close(fd);
}

TEST_F(FileRegistry, ASaveKeepsWhatAnotherCopyStoredAfterThisOneOpenedTheKey) {
  auto first = CreateFileRegistry(File());
  auto second = CreateFileRegistry(File());
  // Two registry objects stand for two copies. Both have the key open at once and `second` must
  // still be able to write, so an open key may not keep the other copy out.
  ASSERT_TRUE(first->OpenKey(kSettingsKey, true));
  ASSERT_TRUE(second->OpenKey(kSettingsKey, true));
  ASSERT_TRUE(second->WriteString("NormPos", "1,2,3,4"));
  second->CloseKey();
  // `first` opened the key before NormPos was there. If its write put back what it had read at
  // that time, NormPos would be lost.
  ASSERT_TRUE(first->WriteString("Sanasto", "x.dic"));
  first->CloseKey();

  ASSERT_TRUE(first->OpenKey(kSettingsKey, false));
  EXPECT_EQ(first->ReadString("NormPos"), "1,2,3,4");
  EXPECT_EQ(first->ReadString("Sanasto"), "x.dic");
}

TEST_F(FileRegistry, TwoWritersAtOnceLoseNothing) {
  constexpr int kWrites = 25;
  auto writer = [this](int copy) {
    auto registry = CreateFileRegistry(File());
    for (int i = 0; i < kWrites; ++i) {
      // Each write in its own session, as the window's position store and
      // the settings store of two running copies would interleave them.
      if (!registry->OpenKey(kSettingsKey, true)) _exit(2);
      // Copy and index are part of the name, so the two writers make 50 different values, and one
      // lost update shows as one missing value at the end.
      if (!registry->WriteInteger("Kopio" + std::to_string(copy) + "_" + std::to_string(i), i)) _exit(3);
      registry->CloseKey();
      // SaveSettings returns an error when it fails, so a true result here is the failure.
      if (SaveSettings(Other(), *registry)) _exit(4);
    }
  };
  // Both children are started before either is waited for, so that their writes can overlap.
  pid_t a = Spawn([&] { writer(1); });
  pid_t b = Spawn([&] { writer(2); });
  for (pid_t pid : {a, b}) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  auto registry = CreateFileRegistry(File());
  ASSERT_TRUE(registry->OpenKey(kSettingsKey, false));
  for (int copy : {1, 2}) {
    for (int i = 0; i < kWrites; ++i) {
      EXPECT_EQ(registry->ReadInteger("Kopio" + std::to_string(copy) + "_" + std::to_string(i)), i);
    }
  }
}

TEST_F(FileRegistry, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewValues) {
  const Settings a = DefaultSettings(), b = Other();
  auto registry = CreateFileRegistry(File());
  ASSERT_TRUE(registry->OpenKey(kSettingsKey, true));
  // Written once here and not touched by the saves below, so it must outlast all the kills.
  ASSERT_TRUE(registry->WriteString("NormPos", "1,2,3,4"));
  registry->CloseKey();

  // How long one save takes here, so that the kills fall all over it.
  auto t0 = std::chrono::steady_clock::now();
  // The window's position goes with the settings, as at the close.
  auto save = [](const Settings& s, Registry& r) {
    SaveOptions options;
    // The callback gets the registry that is being saved to. Its value must become visible in the
    // same single change as the settings.
    options.Alongside = [&s](Registry& same) {
      same.OpenKey(kSettingsKey, true);
      // The dictionary name stands in for a window position, so that this value too can be told to
      // come from `a` or from `b`.
      same.WriteString("NormPos(1920x1080)", s.Sanasto);
      same.CloseKey();
    };
    return SaveSettings(s, r, nullptr, options);
  };
  for (int i = 0; i < 5; ++i) ASSERT_FALSE(save(i % 2 ? a : b, *registry));
  auto saveTime = (std::chrono::steady_clock::now() - t0) / 5;
  // Kills fall anywhere within about three saves. With 2 ms a save, the span is 6001 and the
  // sleeps run from 0 to 6000 microseconds. The added 1 keeps the modulo from dividing by zero.
  auto span = std::chrono::duration_cast<std::chrono::microseconds>(saveTime * 3).count() + 1;

  // A fixed seed repeats the same draws from run to run; where they fall within a save still
  // depends on the machine.
  std::mt19937 random(20261218);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  int kills = 0;
  for (; kills < 60 && std::chrono::steady_clock::now() < deadline; ++kills) {
    // Start from a whole store, so that any file a kill leaves is one save's.
    ASSERT_FALSE(save(a, *registry));
    pid_t pid = Spawn([&] {
      auto child = CreateFileRegistry(File());
      // The first round saves `b` over the stored `a`, so the very first save already changes all
      // the values. The loop ends only with the kill.
      for (int i = 0;; ++i) save(i % 2 ? a : b, *child);
    });
    std::this_thread::sleep_for(std::chrono::microseconds(random() % span));
    kill(pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, nullptr, 0), pid);

    // The raw file is read and parsed before a new registry object opens it, so nothing has had a
    // chance to mend it first.
    auto text = ReadFile(File());
    auto f = ParseRegFile(text);
    ASSERT_TRUE(f.has_value()) << "after kill " << kills << ":\n" << text;
    RegFileKey* key = f->FindKey(kKeyPath);
    ASSERT_NE(key, nullptr);
    auto reader = CreateFileRegistry(File());
    ASSERT_TRUE(reader->OpenKey(kSettingsKey, false));
    EXPECT_EQ(reader->ReadString("NormPos"), "1,2,3,4");
    // Each value comes from a or from b, and all from the same one.
    const std::vector<std::pair<bool, bool>> from = {
        {reader->ReadString("Sanasto") == a.Sanasto, reader->ReadString("Sanasto") == b.Sanasto},
        {reader->ReadInteger("Luodut") == a.Luodut, reader->ReadInteger("Luodut") == b.Luodut},
        {reader->ReadInteger("Kaynnistykset") == a.Kaynnistykset,
         reader->ReadInteger("Kaynnistykset") == b.Kaynnistykset},
        {reader->ReadString("Font") == a.Font, reader->ReadString("Font") == b.Font},
        {reader->ReadInteger("FontSize") == a.FontSize, reader->ReadInteger("FontSize") == b.FontSize},
        {reader->ReadString("PrintFont") == a.PrintFont, reader->ReadString("PrintFont") == b.PrintFont},
        {reader->ReadInteger("PrintFontSize") == a.PrintFontSize,
         reader->ReadInteger("PrintFontSize") == b.PrintFontSize},
        {reader->ReadBool("Toista") == a.Toista, reader->ReadBool("Toista") == b.Toista},
        {reader->ReadBool("Vihjeet") == a.Vihjeet, reader->ReadBool("Vihjeet") == b.Vihjeet},
        {reader->ReadString("NormPos(1920x1080)") == a.Sanasto,
         reader->ReadString("NormPos(1920x1080)") == b.Sanasto},
    };
    // The pairs say "matches a" and "matches b". As `a` and `b` differ in every field, a whole
    // save gives the same pair all the way down; a mix such as a, a, b counts one switch.
    int switches = 0;
    for (std::size_t i = 0; i < from.size(); ++i) {
      ASSERT_TRUE(from[i].first || from[i].second) << "value " << i << " after kill " << kills << ":\n"
                                                   << text;
      if (i > 0 && from[i].first != from[i - 1].first) ++switches;
    }
    EXPECT_EQ(switches, 0) << "one save, one change: all values or none\n" << text;
  }
  // If the time ran out after only a few kills, passing would say little, so that counts as a
  // failure.
  EXPECT_GE(kills, 10);
  // What the killed saves left behind goes with the next save.
  ASSERT_FALSE(save(a, *registry));
  for (const auto& entry : fs::directory_iterator(File().parent_path())) {
    EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << "left behind: " << entry.path();
  }
}

// One setting of the two environment variables and the path it must lead to.
struct PathCase {
  const char* name;
  const char* xdg;  ///< nullptr: unset
  const char* home;
  const char* expected;
};

class RegistryFilePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(RegistryFilePath, FollowsTheXdgConfigFolder) {
  const PathCase& c = GetParam();
  // Copies the text at once, because the pointer from getenv may no longer hold after the setenv
  // calls that follow.
  auto keep = [](const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  // A variable that was not set is removed again, since an empty one is not the same thing to
  // other code.
  auto restore = [](const char* name, const std::optional<std::string>& v) {
    if (v) {
      setenv(name, v->c_str(), 1);
    } else {
      unsetenv(name);
    }
  };
  // The environment belongs to the whole process, so later tests would see these changes if they
  // were not undone.
  auto xdg = keep("XDG_CONFIG_HOME"), home = keep("HOME");
  if (c.xdg) {
    setenv("XDG_CONFIG_HOME", c.xdg, 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  setenv("HOME", c.home, 1);
  // EXPECT lets the function go on after a mismatch, so the two restores below still run.
  EXPECT_EQ(DefaultRegistryFilePath(), fs::path(c.expected));
  restore("XDG_CONFIG_HOME", xdg);
  restore("HOME", home);
}

// Only an absolute XDG_CONFIG_HOME is used. An empty or relative one counts as unset, so "conf"
// with home /h gives /h/.config and not a folder below the working directory.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryFilePath,
    ::testing::Values(PathCase{"Set", "/x/conf", "/h", "/x/conf/KirjainLaari/registry.reg"},
                      PathCase{"Unset", nullptr, "/h", "/h/.config/KirjainLaari/registry.reg"},
                      PathCase{"Empty", "", "/h", "/h/.config/KirjainLaari/registry.reg"},
                      PathCase{"Relative", "conf", "/h", "/h/.config/KirjainLaari/registry.reg"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl
