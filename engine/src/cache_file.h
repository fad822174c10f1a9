#pragma once
// What the dictionary cache needs of the operating system beyond reading a
// file (engine/input_file.h): a path made absolute, to name the dictionary
// by, and a file written whole under a temporary name and then put in place
// of the old one, so that a reader sees the old file or the new, never half
// of one. cache_file_posix.cpp and cache_file_windows.cpp implement it. Paths
// are in the form the loader opens files with.

#include <cstddef>
#include <string>

namespace kl::cache_file {

/// `path` made absolute, as a name to tell the file by (on Windows its full
/// wide form in UTF-8); empty when it cannot be.
std::string Absolute(const std::string& path);

/// `folder` joined with a file name.
std::string Join(const std::string& folder, const std::string& name);

/// Writes `bytes` as the file at `path`, replacing what was there; false (and
/// the old file left as it was) when it cannot.
bool Replace(const std::string& path, const unsigned char* bytes, std::size_t size);

}  // namespace kl::cache_file
