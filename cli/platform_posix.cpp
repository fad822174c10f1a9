// The tool's system layer on POSIX systems (Linux): file descriptors 1 and 2,
// /proc/self/exe, SIGINT, SIGTERM and SIGPIPE, stat(2), poll(2) for a
// non-blocking output, the C library's keeping of the threads' memory.

#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform.h"

namespace kl::cli {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "set in a signal handler");

extern "C" void OnInterrupt(int number) {
  // The first of the two signals names the stop.
  if (!detail::interrupted.exchange(true, std::memory_order_relaxed))
    detail::stopStatus.store(128 + number, std::memory_order_relaxed);
  // The next one ends the program as if the tool had not asked.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

int Descriptor(Stream stream) {
  return stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO;
}

}  // namespace

std::atomic<bool> detail::interrupted{false};

ProcessSession::ProcessSession() {
  // A closed pipe must show as a failed write, not kill the tool mid-row.
  std::signal(SIGPIPE, SIG_IGN);
}

ProcessSession::~ProcessSession() = default;

std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

std::string ProgramFolder(const char* argv0) {
  std::string path;
  std::vector<char> buffer(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n > 0 && static_cast<std::size_t>(n) < buffer.size()) {
    path.assign(buffer.data(), static_cast<std::size_t>(n));
  } else if (argv0 != nullptr) {
    path = argv0;
  }
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return "./";
  return path.substr(0, slash + 1);
}

std::string PathForMessage(const std::string& nativePath) {
  return nativePath;
}

bool IsTerminal(Stream stream) {
  return ::isatty(Descriptor(stream)) == 1;
}

WriteResult Write(Stream stream, const char* data, std::size_t size) {
  const int fd = Descriptor(stream);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A descriptor that another program made non-blocking (they share it)
    // is full for a moment, not broken: wait until it takes more.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      return {false, error == EPIPE, ErrorText(error)};
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

void KeepThreadMemory() {
#if defined(__GLIBC__)
  // A thread's heap is 64 MB of address space; with this much padding it is
  // made readable at once instead of in steps (its pages are still only
  // taken as they are first written).
  constexpr int kPad = 64 << 20;
  mallopt(M_TOP_PAD, kPad);
#endif
}

void CatchInterrupt() {
  // Also where the parent left Ctrl-C ignored (a shell's background job) or
  // blocked: the tool was asked to stop, and a signal already waiting is taken now.
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a read or a write in progress goes on
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
}

std::string ErrorText(int errorNumber) {
  return std::strerror(errorNumber);
}

PathCheck CheckPath(const std::string& nativePath) {
  struct stat st {};
  if (::stat(nativePath.c_str(), &st) != 0) return {PathKind::Missing, ErrorText(errno)};
  if (S_ISDIR(st.st_mode)) return {PathKind::Folder, {}};
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return {PathKind::Device, {}};
  if (!S_ISREG(st.st_mode)) return {PathKind::Special, {}};
  // Opened as the loader opens it: without waiting, should a pipe have taken
  // the file's place since the stat.
  const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {PathKind::Unreadable, ErrorText(errno)};
  ::close(fd);
  return {};
}

}  // namespace kl::cli
