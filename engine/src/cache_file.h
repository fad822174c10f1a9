#pragma once
// What the dictionary cache needs of the operating system: a file's size,
// modification time and first and last bytes, a whole file mapped into memory
// for reading, and a file written whole under a temporary name and then put
// in place of the old one, so that a reader sees the old file or the new,
// never half of one. cache_file_posix.cpp and cache_file_windows.cpp
// implement it. Paths are in the form the loader opens files with.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kl::cache_file {

/// A regular file's size, modification time (in the system's own units) and
/// up to `block` bytes from its start and from its end.
struct Glance {
  std::uint64_t Size = 0;
  std::int64_t Modified = 0;
  std::string First;
  std::string Last;  ///< empty when the file is no longer than `block`
};

/// Looks at the regular file at `path`; nullopt when it is none or cannot be read.
std::optional<Glance> Look(const std::string& path, std::size_t block);

/// The size and modification time alone, as Look gives them.
std::optional<Glance> State(const std::string& path);

/// `path` made absolute; empty when it cannot be.
std::string Absolute(const std::string& path);

/// `folder` joined with a file name.
std::string Join(const std::string& folder, const std::string& name);

/// A whole regular file mapped into memory, read-only, while the object lives.
class Mapping {
public:
  virtual ~Mapping() = default;
  const unsigned char* Data() const { return data_; }
  std::size_t Size() const { return size_; }

protected:
  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
};

/// Maps the file at `path`; nullptr when it is not there or cannot be mapped.
std::unique_ptr<Mapping> Map(const std::string& path);

/// Writes `bytes` as the file at `path`, replacing what was there; false (and
/// the old file left as it was) when it cannot.
bool Replace(const std::string& path, const unsigned char* bytes, std::size_t size);

}  // namespace kl::cache_file
