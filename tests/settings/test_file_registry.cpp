// The registry file backend: where it lives, what it keeps, and that neither
// a save killed half-way nor a second running copy loses anything.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "settings/registry_file.h"
#include "settings/settings.h"
#include "test_store.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

constexpr const char* kKeyPath = "HKEY_CURRENT_USER\\Software\\KirjainLaari";

class FileRegistry : public ::testing::Test {
protected:
  fs::path File() const { return fs::path(store_.Where()) / "KirjainLaari" / "registry.reg"; }

  std::string ReadFile(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void WriteFile(const fs::path& path, const std::string& text) const {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  // The file as it is now; fails the test when it does not parse.
  RegFile Parsed() const {
    auto f = ParseRegFile(ReadFile(File()));
    EXPECT_TRUE(f.has_value()) << ReadFile(File());
    return f.value_or(RegFile());
  }

  test::TestStore store_;
};

Settings Other() {
  Settings s;
  s.Luodut = 17;
  s.Kaynnistykset = 3;
  s.Sanasto = "omat.dic";
  s.Font = "Verdana";
  s.FontSize = 11;
  s.PrintFont = "Courier";
  s.PrintFontSize = 9;
  s.Toista = true;
  s.Vihjeet = false;
  return s;
}

TEST_F(FileRegistry, UnparsableFileGivesDefaultsAndIsKeptAsBakBeforeASave) {
  const std::string garbage = "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\KirjainLaari]\r\n\"Luodut\"=dwor";
  WriteFile(File(), garbage);
  auto registry = CreateFileRegistry(File());

  Settings s = Other();
  LoadSettings(s, *registry);
  EXPECT_EQ(s, DefaultSettings());
  EXPECT_EQ(ReadFile(File()), garbage) << "loading leaves the file alone";
  EXPECT_FALSE(fs::exists(File().string() + ".bak"));

  ASSERT_FALSE(SaveSettings(Other(), *registry).has_value());
  EXPECT_EQ(ReadFile(File().string() + ".bak"), garbage);
  LoadSettings(s, *registry);
  EXPECT_EQ(s, Other());
}

TEST_F(FileRegistry, KeepsKeysAndValuesThatAreNotTheSettings) {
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
  ASSERT_EQ(after.Keys.size(), 2u);
  EXPECT_EQ(after.Keys[0], before.Keys[0]);
  const auto& values = after.Keys[1].Values;
  ASSERT_EQ(values.size(), 11u);
  // Known values keep their place, new ones are added after them.
  EXPECT_EQ(values[0], before.Keys[1].Values[0]);
  EXPECT_EQ(values[1].first, "Luodut");
  EXPECT_EQ(values[2], before.Keys[1].Values[2]);
  EXPECT_EQ(values[3].first, "Sanasto");
}

TEST_F(FileRegistry, ASaveKeepsWhatAnotherCopyStoredAfterThisOneOpenedTheKey) {
  auto first = CreateFileRegistry(File());
  auto second = CreateFileRegistry(File());
  ASSERT_TRUE(first->OpenKey(kSettingsKey, true));
  ASSERT_TRUE(second->OpenKey(kSettingsKey, true));
  ASSERT_TRUE(second->WriteString("NormPos", "1,2,3,4"));
  second->CloseKey();
  ASSERT_TRUE(first->WriteString("Sanasto", "x.dic"));
  first->CloseKey();

  ASSERT_TRUE(first->OpenKey(kSettingsKey, false));
  EXPECT_EQ(first->ReadString("NormPos"), "1,2,3,4");
  EXPECT_EQ(first->ReadString("Sanasto"), "x.dic");
}

// Runs `work` in a child process; returns its pid.
template <typename Work>
pid_t Spawn(Work work) {
  pid_t pid = fork();
  if (pid == 0) {
    work();
    _exit(0);
  }
  return pid;
}

TEST_F(FileRegistry, TwoWritersAtOnceLoseNothing) {
  constexpr int kWrites = 25;
  auto writer = [this](int copy) {
    auto registry = CreateFileRegistry(File());
    for (int i = 0; i < kWrites; ++i) {
      // Each write in its own session, as the window's position store and
      // the settings store of two running copies would interleave them.
      if (!registry->OpenKey(kSettingsKey, true)) _exit(2);
      if (!registry->WriteInteger("Kopio" + std::to_string(copy) + "_" + std::to_string(i), i)) _exit(3);
      registry->CloseKey();
      if (SaveSettings(Other(), *registry)) _exit(4);
    }
  };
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
  ASSERT_TRUE(registry->WriteString("NormPos", "1,2,3,4"));
  registry->CloseKey();

  // How long one save takes here, so that the kills fall all over it.
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) ASSERT_FALSE(SaveSettings(i % 2 ? a : b, *registry));
  auto saveTime = (std::chrono::steady_clock::now() - t0) / 5;
  auto span = std::chrono::duration_cast<std::chrono::microseconds>(saveTime * 3).count() + 1;

  std::mt19937 random(20261218);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  int kills = 0;
  for (; kills < 60 && std::chrono::steady_clock::now() < deadline; ++kills) {
    // Start from a whole store, so that any file a kill leaves is the saves'
    // values in order: some from the save under way, the rest from the one before.
    ASSERT_FALSE(SaveSettings(a, *registry));
    pid_t pid = Spawn([&] {
      auto child = CreateFileRegistry(File());
      for (int i = 0;; ++i) SaveSettings(i % 2 ? a : b, *child);
    });
    std::this_thread::sleep_for(std::chrono::microseconds(random() % span));
    kill(pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, nullptr, 0), pid);

    auto text = ReadFile(File());
    auto f = ParseRegFile(text);
    ASSERT_TRUE(f.has_value()) << "after kill " << kills << ":\n" << text;
    RegFileKey* key = f->FindKey(kKeyPath);
    ASSERT_NE(key, nullptr);
    auto reader = CreateFileRegistry(File());
    ASSERT_TRUE(reader->OpenKey(kSettingsKey, false));
    EXPECT_EQ(reader->ReadString("NormPos"), "1,2,3,4");
    // Each value comes from a or from b; along the save order they switch at most once.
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
    };
    int switches = 0;
    for (std::size_t i = 0; i < from.size(); ++i) {
      ASSERT_TRUE(from[i].first || from[i].second) << "value " << i << " after kill " << kills << ":\n"
                                                   << text;
      if (i > 0 && from[i].first != from[i - 1].first) ++switches;
    }
    EXPECT_LE(switches, 1) << text;
  }
  EXPECT_GE(kills, 10);
}

struct PathCase {
  const char* name;
  const char* xdg;  ///< nullptr: unset
  const char* home;
  const char* expected;
};

class RegistryFilePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(RegistryFilePath, FollowsTheXdgConfigFolder) {
  const PathCase& c = GetParam();
  auto keep = [](const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  auto restore = [](const char* name, const std::optional<std::string>& v) {
    if (v) {
      setenv(name, v->c_str(), 1);
    } else {
      unsetenv(name);
    }
  };
  auto xdg = keep("XDG_CONFIG_HOME"), home = keep("HOME");
  if (c.xdg) {
    setenv("XDG_CONFIG_HOME", c.xdg, 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  setenv("HOME", c.home, 1);
  EXPECT_EQ(DefaultRegistryFilePath(), fs::path(c.expected));
  restore("XDG_CONFIG_HOME", xdg);
  restore("HOME", home);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryFilePath,
    ::testing::Values(PathCase{"Set", "/x/conf", "/h", "/x/conf/KirjainLaari/registry.reg"},
                      PathCase{"Unset", nullptr, "/h", "/h/.config/KirjainLaari/registry.reg"},
                      PathCase{"Empty", "", "/h", "/h/.config/KirjainLaari/registry.reg"},
                      PathCase{"Relative", "conf", "/h", "/h/.config/KirjainLaari/registry.reg"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl
