// The dictionary cache's files on POSIX systems: stat(2), pread(2), mmap(2)
// and rename(2).

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

#include "cache_file.h"

namespace kl::cache_file {
namespace {

// Seconds and nanoseconds are folded into one integer, so 2 s and 5 ns give 2'000'000'005. Look
// and State both go through here, which keeps their times comparable.
std::int64_t ModifiedOf(const struct stat& status) {
  return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
}

// Closes the descriptor on every return path of Look and Map. Create it only once open has
// succeeded, since it closes whatever number it holds.
struct CloseDescriptor {
  int fd;
  ~CloseDescriptor() { ::close(fd); }
};

// Makes a single pread and cuts `into` to what arrived: asking a 100-byte file for 4096 bytes
// leaves 100 and still succeeds.
bool ReadAt(int fd, std::string& into, std::size_t size, std::uint64_t offset) {
  into.resize(size);
  const ssize_t got = ::pread(fd, into.data(), size, static_cast<off_t>(offset));
  if (got < 0) return false;
  into.resize(static_cast<std::size_t>(got));
  return true;
}

// Owns the mapped range: `address` must come from an mmap of exactly `size` bytes, because the
// destructor unmaps both as given.
class PosixMapping final : public Mapping {
public:
  PosixMapping(void* address, std::size_t size) {
    data_ = static_cast<const unsigned char*>(address);
    size_ = size;
  }
  ~PosixMapping() override { ::munmap(const_cast<unsigned char*>(data_), size_); }
};

}  // namespace

std::optional<Glance> Look(const std::string& path, std::size_t block) {
  // Not blocking: a pipe put in the file's place must not keep the start waiting.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  const CloseDescriptor closing{fd};
  struct stat status {};
  // Asking the open descriptor, not the path, ties size and time to the very file whose bytes are
  // read below, even if another is renamed over it meanwhile.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  Glance glance;
  glance.Size = static_cast<std::uint64_t>(status.st_size);
  glance.Modified = ModifiedOf(status);
  if (!ReadAt(fd, glance.First, block, 0)) return std::nullopt;
  // With a block of 4096, a file of 5000 bytes has its last read start at 904, overlapping First.
  // The size test also keeps the subtraction from wrapping.
  if (glance.Size > block && !ReadAt(fd, glance.Last, block, glance.Size - block)) return std::nullopt;
  return glance;
}

std::optional<Glance> State(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  Glance glance;
  glance.Size = static_cast<std::uint64_t>(status.st_size);
  glance.Modified = ModifiedOf(status);
  return glance;
}

std::string Absolute(const std::string& path) {
  // The clean-up is purely textual: "/a/./b/../c" becomes "/a/c", and symbolic links are not
  // resolved.
  if (!path.empty() && path.front() == '/') return std::filesystem::path(path).lexically_normal().string();
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? std::string() : absolute.lexically_normal().string();
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder + "/" + name;
}

std::unique_ptr<Mapping> Map(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  const CloseDescriptor closing{fd};
  struct stat status {};
  // An empty file is refused here because mmap does not accept a length of zero.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) return nullptr;
  const auto size = static_cast<std::size_t>(status.st_size);
  // Only the pages read are brought in: a run reads a few of them.
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (address == MAP_FAILED) return nullptr;
  // The descriptor closes on return; the mapping stays valid without it.
  return std::make_unique<PosixMapping>(address, size);
}

bool Replace(const std::string& path, const unsigned char* bytes, std::size_t size) {
  // The temporary file lies beside the target, so the rename stays within one file system and
  // swaps the name in one step.
  const std::string temporary = path + "." + std::to_string(std::random_device{}()) + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < size;) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    // An interrupted write is repeated from the same place; a short one advances `done` and the
    // loop writes the rest.
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // close comes first in the expression so that it runs even after a failed write; an error it
  // reports also stops the rename.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace kl::cache_file
