#pragma once
// Helpers shared by the run's tests: a temporary folder that cleans up after
// itself, and writing a file byte for byte.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace kl::test {

class TempDir {
public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kl-run-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  /// The folder as the program's folder is given: ending in a separator.
  std::string Folder() const { return path_.string() + "/"; }

  /// Writes `bytes` to `name` inside the folder and returns the full path.
  std::string Write(const std::string& name, std::string_view bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.string();
  }

private:
  std::filesystem::path path_;
};

/// A dictionary file's bytes: the words in order, each line ended by CR LF.
inline std::string DictionaryBytes(std::initializer_list<std::string_view> words) {
  std::string bytes;
  for (std::string_view w : words) {
    bytes += w;
    bytes += "\r\n";
  }
  return bytes;
}

}  // namespace kl::test
