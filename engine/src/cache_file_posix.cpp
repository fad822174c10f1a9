// The dictionary cache's files on POSIX systems: realpath-free absolute paths
// and a write put in place by rename(2).

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

#include "cache_file.h"

namespace kl::cache_file {

// Turns paths into names and puts whole files in place, keeping no state between calls. Absolute
// works on the path's text alone, folding "/a/b/../c" to "/a/c" without following links, so the
// file need not exist.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path.front() == '/') return std::filesystem::path(path).lexically_normal().string();
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? std::string() : absolute.lexically_normal().string();
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder + "/" + name;
}

bool Replace(const std::string& path, const unsigned char* bytes, std::size_t size) {
  // Beside the target, so that the rename stays within one file system; across two it would fail.
  const std::string temporary = path + "." + std::to_string(std::random_device{}()) + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < size;) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // Close stands first in the test, so the descriptor is released even after a failed write.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace kl::cache_file
