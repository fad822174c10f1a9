/*
 * Gives a test its own settings store and reads or writes it directly, with one implementation for
 * Windows keys and one for a registry file elsewhere. The constructor fixes where_, and every
 * later call derives its key or path from that string, so no handle stays open between calls. Put
 * adds to what is already stored, and Get reads it afresh each time. MakeUnopenable has to come
 * before anything has created the place it blocks.
 */
#include "test_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#ifdef _WIN32
#include <windows.h>

#include "settings/registry_windows.h"
#else
#include <unistd.h>

#include "settings/registry_file.h"
#endif

namespace kl::test {

#ifdef _WIN32

namespace {
std::atomic<int> counter{0};
}  // namespace

// A key of its own directly under Software for each store: tests run in
// parallel processes, and a parent they shared could vanish under one of them
// while another removes it.
TestStore::TestStore() {
  // The process id separates parallel test processes and the counter separates stores within one:
  // the first two stores of process 4120 end in _4120_0 and _4120_1.
  where_ =
      "Software\\KirjainLaariTest_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(counter++);
  // Process ids are reused, so a run that died before its destructor may have left a key of this
  // name; removing it makes the store start empty.
  DeleteUserRegistryTree(where_);
}

TestStore::~TestStore() {
  DeleteUserRegistryTree(where_);
}

std::unique_ptr<Registry> TestStore::Open() const {
  return CreateWindowsRegistry(where_);
}

namespace {
std::string KeyName(const std::string& where) {
  return where + "\\Software\\KirjainLaari";
}
}  // namespace

void TestStore::Put(const std::vector<std::pair<std::string, RegistryValue>>& values) {
  HKEY key = nullptr;
  // Creates missing parent keys too and opens an existing key with its values intact. A failed
  // ASSERT_EQ returns from Put at once, before there is a key to close.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, KeyName(where_).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (const auto& [name, value] : values) {
    // EXPECT_EQ lets the loop go on after a failure, so the remaining values are still tried and
    // the key is closed.
    EXPECT_EQ(
        RegSetValueExA(key, name.c_str(), 0, value.Type, value.Data.empty() ? nullptr : value.Data.data(),
                       static_cast<DWORD>(value.Data.size())),
        ERROR_SUCCESS)
        << name;
  }
  RegCloseKey(key);
}

std::optional<RegistryValue> TestStore::Get(const std::string& name) const {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyName(where_).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return std::nullopt;
  DWORD type = 0, size = 0;
  std::optional<RegistryValue> value;
  // With no buffer, this call only reports the type and size, which the second call needs for its
  // buffer.
  if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    RegistryValue v{type, std::vector<std::uint8_t>(size)};
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, size ? v.Data.data() : nullptr, &size) ==
        ERROR_SUCCESS) {
      // The second call has set size to the number of bytes it returned.
      v.Data.resize(size);
      value = v;
    }
  }
  RegCloseKey(key);
  return value;
}

void TestStore::MakeUnopenable() {
  // Below a volatile key no lasting key can be created, whoever asks.
  HKEY key = nullptr;
  // The volatile option counts only when the key is created; an existing key would merely be
  // opened and stay as it was.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, where_.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

#else

TestStore::TestStore() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kl-settings-XXXXXX").string();
  // mkdtemp creates the folder and replaces the X's in place, so it needs a writable buffer. The
  // pointer it returns points into pattern, hence the copy into where_.
  char* dir = mkdtemp(pattern.data());
  if (!dir) throw std::runtime_error("mkdtemp failed");
  where_ = dir;
}

TestStore::~TestStore() {
  std::error_code ec;
  // With ec, a failed removal is not thrown out of the destructor.
  std::filesystem::remove_all(where_, ec);
}

std::unique_ptr<Registry> TestStore::Open() const {
  return CreateFileRegistry(std::filesystem::path(where_) / "KirjainLaari" / "registry.reg");
}

namespace {

constexpr const char* kKeyPath = "HKEY_CURRENT_USER\\Software\\KirjainLaari";

// Must stay the same path as in Open, or Put and Get would work on a different file from the
// registry under test.
std::filesystem::path FileOf(const std::string& where) {
  return std::filesystem::path(where) / "KirjainLaari" / "registry.reg";
}

std::optional<RegFile> ReadStore(const std::string& where) {
  std::ifstream in(FileOf(where), std::ios::binary);
  if (!in) return std::nullopt;
  return ParseRegFile(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

}  // namespace

void TestStore::Put(const std::vector<std::pair<std::string, RegistryValue>>& values) {
  RegFile file = ReadStore(where_).value_or(RegFile());
  auto& stored = file.AddKey(kKeyPath).Values;
  for (const auto& [name, value] : values) {
    // Replaces by removing and appending, so when two entries in one call have matching names, the
    // later one remains.
    std::erase_if(stored, [&](const auto& v) { return RegFile::SameName(v.first, name); });
    stored.emplace_back(name, value);
  }
  std::filesystem::create_directories(FileOf(where_).parent_path());
  // The temporary stream is closed at the end of this statement, so a following Get or Open finds
  // the complete file.
  std::ofstream(FileOf(where_), std::ios::binary | std::ios::trunc) << FormatRegFile(file);
}

std::optional<RegistryValue> TestStore::Get(const std::string& name) const {
  auto file = ReadStore(where_);
  if (!file) return std::nullopt;
  const RegFileKey* key = file->FindKey(kKeyPath);
  if (!key) return std::nullopt;
  for (const auto& [n, v] : key->Values) {
    if (RegFile::SameName(n, name)) return v;
  }
  return std::nullopt;
}

void TestStore::MakeUnopenable() {
  // A regular file where the folder must be: not even root can create the folder.
  std::ofstream(std::filesystem::path(where_) / "KirjainLaari") << "not a folder\n";
}

#endif

}  // namespace kl::test
