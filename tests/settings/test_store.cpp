#include "test_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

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
  where_ =
      "Software\\KirjainLaariTest_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(counter++);
  DeleteUserRegistryTree(where_);
}

TestStore::~TestStore() {
  DeleteUserRegistryTree(where_);
}

std::unique_ptr<Registry> TestStore::Open() const {
  return CreateWindowsRegistry(where_);
}

void TestStore::MakeUnopenable() {
  // Below a volatile key no lasting key can be created, whoever asks.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, where_.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

#else

TestStore::TestStore() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kl-settings-XXXXXX").string();
  char* dir = mkdtemp(pattern.data());
  if (!dir) throw std::runtime_error("mkdtemp failed");
  where_ = dir;
}

TestStore::~TestStore() {
  std::error_code ec;
  std::filesystem::remove_all(where_, ec);
}

std::unique_ptr<Registry> TestStore::Open() const {
  return CreateFileRegistry(std::filesystem::path(where_) / "KirjainLaari" / "registry.reg");
}

void TestStore::MakeUnopenable() {
  // A regular file where the folder must be: not even root can create the folder.
  std::ofstream(std::filesystem::path(where_) / "KirjainLaari") << "not a folder\n";
}

#endif

}  // namespace kl::test
