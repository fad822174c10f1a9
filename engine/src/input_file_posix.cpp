// Opening a file to read on POSIX systems: open(2) without waiting, fstat(2)
// on what was opened (so that the file checked is the file read), read(2) and
// pread(2).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "engine/input_file.h"

namespace kl {
namespace {

// Nanoseconds since the epoch: 2 s and 5 ns give 2'000'000'005. The cast comes before the product,
// so that it is worked out in 64 bits.
std::int64_t ModifiedOf(const struct stat& status) {
  return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
}

}  // namespace

InputFile InputFile::Open(const std::string& path, std::uint64_t mostBytes) {
  InputFile file;
  // O_NONBLOCK: a FIFO without a writer would otherwise hold the open itself.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    file.error_ = errno;
    // ENOTDIR means that a part of the path before the last is no folder, so nothing can lie
    // there.
    file.problem_ = errno == ENOENT || errno == ENOTDIR ? InputProblem::Missing : InputProblem::Unreadable;
    return file;
  }
  file.fd_ = fd;
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    file.error_ = errno;
    file.problem_ = InputProblem::Unreadable;
  } else if (S_ISDIR(status.st_mode)) {
    file.problem_ = InputProblem::Folder;
  } else if (!S_ISREG(status.st_mode)) {
    file.problem_ = InputProblem::NotRegular;
  } else if (static_cast<std::uint64_t>(status.st_size) > mostBytes) {
    file.problem_ = InputProblem::TooLarge;
  } else {
    file.problem_ = InputProblem::None;
    file.size_ = static_cast<std::uint64_t>(status.st_size);
    file.modified_ = ModifiedOf(status);
    return file;
  }
  // Every refusal after a successful open ends here: the descriptor is given back, while problem_
  // and error_ stay to tell why.
  file.Close();
  return file;
}

// The assignment closes what fd_ holds, so fd_ must already be negative here.
InputFile::InputFile(InputFile&& other) noexcept {
  *this = std::move(other);
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    Close();
    // The source is left without a descriptor; otherwise both destructors would close the same
    // number.
    fd_ = std::exchange(other.fd_, -1);
    problem_ = std::exchange(other.problem_, InputProblem::Missing);
    error_ = other.error_;
    size_ = other.size_;
    modified_ = other.modified_;
    at_ = other.at_;
  }
  return *this;
}

InputFile::~InputFile() {
  Close();
}

void InputFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// One read, which may give fewer bytes than asked. 0 means the end or a failure; `error` is
// written only on failure, so the caller sets it beforehand.
std::size_t InputFile::Read(char* into, std::size_t size, int& error) {
  if (fd_ < 0) {
    error = EBADF;
    return 0;
  }
  for (;;) {
    const ssize_t got = ::read(fd_, into, size);
    if (got >= 0) {
      at_ += static_cast<std::uint64_t>(got);
      return static_cast<std::size_t>(got);
    }
    // A signal before any byte came is no failure: the read is tried again.
    if (errno != EINTR) {
      error = errno;
      return 0;
    }
  }
}

// All `size` bytes or false. pread leaves the descriptor's position alone, so Read goes on where
// it was. If 4 of 10 bytes come, the next turn asks for 6 at offset + 4.
bool InputFile::ReadAt(std::uint64_t offset, void* into, std::size_t size, int& error) {
  if (fd_ < 0) {
    error = EBADF;
    return false;
  }
  auto* bytes = static_cast<char*>(into);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      return false;
    }
    if (got == 0) {  // the file is shorter than it was
      error = EIO;
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool InputFile::Rewind(int& error) {
  if (fd_ < 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
    // With no descriptor lseek was not called, so errno would be stale.
    error = fd_ < 0 ? EBADF : errno;
    return false;
  }
  at_ = 0;
  return true;
}

// On false, `size` and `modified` are left as they were.
bool FileState(const std::string& path, std::uint64_t& size, std::int64_t& modified) {
  const InputFile file = InputFile::Open(path);
  if (!file.IsOpen()) return false;
  size = file.Size();
  modified = file.Modified();
  return true;
}

}  // namespace kl
