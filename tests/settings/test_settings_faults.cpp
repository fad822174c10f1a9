// The settings file when it cannot be written or has been damaged: a save that
// is refused names the value and the file and leaves the old file whole; a
// damaged file gives every value that can still be read (the defaults for the
// rest), is kept byte for byte as registry.reg.bak, and a save killed at any
// moment never loses those bytes. Every refusal here is one that root cannot
// pass: a folder where a file must be, a full disk, a read-only mount, or a
// child process that has given up root.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sched.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>

#include "faults_common.h"
#include "settings/registry.h"
#include "settings/registry_file.h"
#include "settings/settings.h"
#include "settings_fixture.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using faults::ReadFile;
using faults::TempDir;
using faults::WriteFile;

Settings Stored() {
  return test::NonDefaultSettings();
}

// A whole store as the program leaves it: the nine settings, then the window
// position that the main window writes after them.
std::string StoredFile(const fs::path& file) {
  auto registry = CreateFileRegistry(file);
  EXPECT_FALSE(SaveSettings(Stored(), *registry));
  EXPECT_TRUE(registry->OpenKey(kSettingsKey, true));
  EXPECT_TRUE(registry->WriteString("NormPos", "140,100,625,570"));
  EXPECT_TRUE(registry->WriteString("NormPos(1920x1080)", "140,100,625,570"));
  registry->CloseKey();
  return ReadFile(file);
}

// Runs `work` in a child process that ends within `seconds`; the child's exit
// status, or nullopt when it had to be killed.
std::optional<int> InChild(const std::function<int()>& work, unsigned seconds = 30) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(seconds);
    ::_exit(work());
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

constexpr int kSkipped = 77;

// --- a save that is refused ---

struct RefusalCase {
  const char* Name;
  // Makes saving into dir/KirjainLaari/registry.reg fail; returns false when
  // this machine cannot make it so.
  std::function<void(const fs::path& folder)> Break;
  const char* Reason;  // the system's text the message carries
  bool InChildWithoutRoot = false;
  bool InChildWithReadOnlyMount = false;
  bool InChildWithFullDisk = false;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.Name;
}

class RefusedSave : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedSave, NamesTheValueAndKeepsTheOldFileWhole) {
  const RefusalCase& c = GetParam();
  TempDir dir;
  const fs::path folder = dir.Path() / "KirjainLaari";
  const fs::path file = folder / "registry.reg";
  fs::create_directories(folder);
  const std::string before = StoredFile(file);
  c.Break(folder);

  // What the child reports back: 0 all as expected, else a code per check.
  auto check = [&]() -> int {
    auto registry = CreateFileRegistry(file);
    Settings loaded;
    LoadSettings(loaded, *registry);
    if (loaded != Stored()) return 10;  // the old file still reads whole
    Settings changed = loaded;
    changed.Luodut += 1000;
    const auto error = SaveSettings(changed, *registry);
    if (!error) return 11;
    std::printf("%s: %s\n", c.Name, error->Message.c_str());
    std::fflush(stdout);
    if (error->ValueName != "Sanasto") return 12;
    if (error->Message.find("\"Sanasto\"") == std::string::npos) return 13;
    if (error->Message.find(c.Reason) == std::string::npos) return 14;
    if (ReadFile(file) != before) return 15;
    if (error->Message.find(folder.string() + "/registry.reg") == std::string::npos) return 16;
    return 0;
  };

  int result = 0;
  if (c.InChildWithoutRoot || c.InChildWithReadOnlyMount || c.InChildWithFullDisk) {
    const auto status = InChild([&] {
      if (c.InChildWithFullDisk) {
        // A small file system of its own over the folder, holding the old file and full to the brim.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
          return kSkipped;
        WriteFile(file, before);
        std::FILE* filler = std::fopen((folder / "filler").c_str(), "wb");
        if (!filler) return kSkipped;
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
               std::fflush(filler) == 0) {
        }
        std::fclose(filler);
      }
      if (c.InChildWithReadOnlyMount) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
          return kSkipped;
      }
      if (c.InChildWithoutRoot && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
        return kSkipped;
      return check();
    });
    ASSERT_TRUE(status.has_value()) << "the child did not finish";
    if (*status == kSkipped) GTEST_SKIP() << "this machine does not allow it";
    result = *status;
  } else {
    result = check();
  }
  EXPECT_EQ(result, 0) << "10: old file unread, 11: save reported success, 12/13: value not named, "
                          "14: no system text, 15: old file changed, 16: file not named";
  EXPECT_EQ(ReadFile(file), before);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RefusedSave,
    ::testing::Values(
        RefusalCase{"DiskFull", [](const fs::path&) {}, "No space left on device", false, false, true},
        RefusalCase{"LockIsAFolder",
                    [](const fs::path& f) {
                      fs::remove(f / "registry.reg.lock");
                      fs::create_directories(f / "registry.reg.lock" / "x");
                    },
                    "Is a directory"},
        RefusalCase{"FolderNotWritableForTheUser",
                    [](const fs::path& f) {
                      fs::permissions(f, fs::perms::owner_read | fs::perms::owner_exec |
                                             fs::perms::others_read | fs::perms::others_exec |
                                             fs::perms::group_read | fs::perms::group_exec);
                      fs::permissions(f.parent_path(), fs::perms::others_exec | fs::perms::group_exec,
                                      fs::perm_options::add);
                      fs::permissions(f / "registry.reg", fs::perms::others_read, fs::perm_options::add);
                    },
                    "Permission denied", true},
        RefusalCase{"ReadOnlyMount", [](const fs::path&) {}, "Read-only file system", false, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- a damaged file ---

struct DamageCase {
  const char* Name;
  std::function<std::string(const std::string& whole)> Damage;
  bool Parses;                          // false: the file is kept as .bak
  std::function<void(Settings&)> Lost;  // the values the damage costs, as they load
};

void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.Name;
}

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFile, GivesWhatCanBeReadAndIsKeptAsBackup) {
  const DamageCase& c = GetParam();
  TempDir dir;
  const fs::path file = dir.Path() / "registry.reg";
  const std::string damaged = c.Damage(StoredFile(file));
  WriteFile(file, damaged);

  auto registry = CreateFileRegistry(file);
  Settings loaded;
  const SettingsLoad load = LoadSettings(loaded, *registry);
  Settings expected = Stored();
  c.Lost(expected);
  EXPECT_EQ(loaded, expected);
  EXPECT_EQ(load.Problem.empty(), c.Parses) << load.Problem;
  ASSERT_FALSE(SaveSettings(loaded, *registry));

  fs::path backup = file;
  backup += ".bak";
  if (c.Parses) {
    EXPECT_FALSE(fs::exists(backup));
  } else {
    EXPECT_EQ(ReadFile(backup), damaged) << "the damaged file was not kept whole";
  }
  Settings again;
  LoadSettings(again, *CreateFileRegistry(file));
  EXPECT_EQ(again, expected);
  EXPECT_TRUE(ParseRegFile(ReadFile(file)).has_value());
}

void AllDefaults(Settings& s) {
  s = DefaultSettings();
}

std::string Utf16(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char ch : ascii) out += std::string{ch, '\0'};
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedFile,
    ::testing::Values(
        DamageCase{"Binary",
                   [](const std::string&) {
                     std::mt19937 random(7);
                     std::string bytes(4096, '\0');
                     for (char& ch : bytes) ch = static_cast<char>(random());
                     return bytes;
                   },
                   false, AllDefaults},
        // The values after the cut are missing and take their defaults.
        DamageCase{"CutInsideAText", [](const std::string& w) { return w.substr(0, w.find("Verdana") + 3); },
                   false,
                   [](Settings& s) {
                     const Settings d = DefaultSettings();
                     s.Font = d.Font;
                     s.FontSize = d.FontSize;
                     s.PrintFont = d.PrintFont;
                     s.PrintFontSize = d.PrintFontSize;
                     s.Toista = d.Toista;
                     s.Vihjeet = d.Vihjeet;
                   }},
        DamageCase{"CutAfterALine", [](const std::string& w) { return w.substr(0, w.find("\"FontSize\"")); },
                   true,
                   [](Settings& s) {
                     const Settings d = DefaultSettings();
                     s.FontSize = d.FontSize;
                     s.PrintFont = d.PrintFont;
                     s.PrintFontSize = d.PrintFontSize;
                     s.Toista = d.Toista;
                     s.Vihjeet = d.Vihjeet;
                   }},
        DamageCase{"ZeroBytesInTheHeader",
                   [](const std::string& w) { return w.substr(0, 4) + std::string(512, '\0') + w.substr(4); },
                   false, AllDefaults},
        DamageCase{"Utf16AsNewerRegeditExports",
                   [](const std::string& w) { return Utf16(w.substr(0, w.find("\"Vihjeet\""))); }, false,
                   AllDefaults},
        DamageCase{"IntegerAsText",
                   [](const std::string& w) {
                     std::string s = w;
                     s.replace(s.find("dword:0001e240"), 14, "\"123456\"");
                     return s;
                   },
                   true, [](Settings& s) { s.Luodut = DefaultSettings().Luodut; }}),
    [](const auto& info) { return std::string(info.param.Name); });

// Cut at every length: whatever the cut leaves, each value loads as stored,
// as its default, or (a text cut away whole) empty, never anything else and
// never a crash; the next save keeps an unparsable remainder as .bak and
// writes a file that parses.
TEST(DamagedFile, CutAtEveryLength) {
  TempDir dir;
  const fs::path file = dir.Path() / "registry.reg";
  const std::string whole = StoredFile(file);
  const Settings stored = Stored(), d = DefaultSettings();
  fs::path backup = file;
  backup += ".bak";
  int defaults = 0, whole_ = 0;
  for (std::size_t length = 0; length < whole.size(); ++length) {
    const std::string cut = whole.substr(0, length);
    WriteFile(file, cut);
    std::error_code ignored;
    fs::remove(backup, ignored);
    auto registry = CreateFileRegistry(file);
    Settings s;
    LoadSettings(s, *registry);
    // A number or a list cut short still reads, as a shorter one: the value
    // on an unended last line may be anything.
    const std::string last = cut.substr(cut.rfind('\n') + 1);
    auto ok = [&](const char* name, auto v, auto a, auto b) {
      return v == a || v == b || last.starts_with("\"" + std::string(name) + "\"=");
    };
    auto text = [&](const char* name, const std::string& v, const std::string& a, const std::string& b) {
      return ok(name, v, a, b) || v.empty();
    };
    ASSERT_TRUE(text("Sanasto", s.Sanasto, stored.Sanasto, d.Sanasto) &&
                ok("Luodut", s.Luodut, stored.Luodut, d.Luodut) &&
                ok("Kaynnistykset", s.Kaynnistykset, stored.Kaynnistykset, d.Kaynnistykset) &&
                text("Font", s.Font, stored.Font, d.Font) &&
                ok("FontSize", s.FontSize, stored.FontSize, d.FontSize) &&
                text("PrintFont", s.PrintFont, stored.PrintFont, d.PrintFont) &&
                ok("PrintFontSize", s.PrintFontSize, stored.PrintFontSize, d.PrintFontSize) &&
                ok("Toista", s.Toista, stored.Toista, d.Toista) &&
                ok("Vihjeet", s.Vihjeet, stored.Vihjeet, d.Vihjeet))
        << "cut at " << length << ":\n"
        << cut;
    (s == stored ? whole_ : defaults)++;
    ASSERT_FALSE(SaveSettings(s, *registry)) << length;
    const bool blank = cut.find_first_not_of("\r\n") == std::string::npos;
    if (ParseRegFile(cut) || blank) {
      EXPECT_FALSE(fs::exists(backup)) << length;
    } else {
      ASSERT_EQ(ReadFile(backup), cut) << "cut at " << length;
    }
    ASSERT_TRUE(ParseRegFile(ReadFile(file)).has_value()) << length;
  }
  std::printf("%zu cuts: %d gave the stored values, %d some defaults\n", whole.size(), whole_, defaults);
}

// A save of a store whose file is unparsable, killed at random moments: at
// every moment the damaged bytes are whole in registry.reg or in .bak.
TEST(DamagedFile, ASaveKilledAtAnyMomentKeepsTheDamagedBytes) {
  TempDir dir;
  const fs::path file = dir.Path() / "registry.reg";
  fs::path backup = file;
  backup += ".bak";
  const std::string damaged =
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\KirjainLaari]\r\n\"Sanasto\"=\"kesken";

  // How long one save of a damaged store takes here, so that kills fall all over it.
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) {
    WriteFile(file, damaged);
    auto registry = CreateFileRegistry(file);
    ASSERT_FALSE(SaveSettings(Stored(), *registry));
  }
  const auto span =
      std::chrono::duration_cast<std::chrono::microseconds>((std::chrono::steady_clock::now() - t0) / 5)
              .count() *
          2 +
      1;

  std::mt19937 random(20261218);
  int kills = 0, backups = 0;
  for (; kills < 60; ++kills) {
    std::error_code ignored;
    fs::remove(backup, ignored);
    WriteFile(file, damaged);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::alarm(10);
      auto registry = CreateFileRegistry(file);
      SaveSettings(Stored(), *registry);
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % span));
    ::kill(pid, SIGKILL);
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);

    const std::string now = ReadFile(file);
    const bool kept = now == damaged || (fs::exists(backup) && ReadFile(backup) == damaged);
    ASSERT_TRUE(kept) << "after kill " << kills << " the damaged bytes are gone";
    if (now != damaged) {
      ++backups;
      ASSERT_TRUE(ParseRegFile(now).has_value()) << "after kill " << kills << ":\n" << now;
    }
  }
  std::printf("%d kills, %d after the file had been replaced\n", kills, backups);
}

}  // namespace
}  // namespace kl
