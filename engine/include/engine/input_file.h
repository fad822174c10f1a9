#pragma once
// Opening a file the program reads: a dictionary, the names list, a
// commonness table, the dictionary's prepared form. Only a regular file is
// read: a pipe, a device or a folder put in a file's place could keep a read
// waiting for ever (a FIFO) or give bytes without end (/dev/zero), so such a
// name is refused at once, without waiting, and so is a file larger than the
// reader's bound. Paths are in the form the program holds them (UTF-8
// elsewhere, the ANSI code page on Windows); on Windows they are opened
// through their wide form, as full paths with the "\\?\" prefix, so that a
// path past MAX_PATH opens as any other. Standard C++ over the system's own
// calls (input_file_posix.cpp, input_file_windows.cpp).

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace kl {

/// Why a file could not be opened for reading.
enum class InputProblem {
  None,        ///< open
  Missing,     ///< nothing at the path (or a folder on the way is missing)
  Folder,      ///< a folder
  NotRegular,  ///< a pipe, a device, a socket: never read
  TooLarge,    ///< larger than the reader's bound
  Unreadable,  ///< there, but opening it failed (see Error)
};

/// A regular file open for reading, closed when the object goes.
class InputFile {
public:
  static constexpr std::uint64_t kNoBound = std::numeric_limits<std::uint64_t>::max();

  /// Opens the file at `path` if it is a regular file of at most `mostBytes`
  /// bytes. Never waits: a FIFO with no writer is refused as NotRegular.
  static InputFile Open(const std::string& path, std::uint64_t mostBytes = kNoBound);

  InputFile() = default;
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  bool IsOpen() const { return problem_ == InputProblem::None; }
  InputProblem Problem() const { return problem_; }
  /// The system's error number (errno's values, on Windows too) for Missing
  /// and Unreadable, and after a failed read.
  int Error() const { return error_; }
  /// The size and the modification time (in the system's own units) when it
  /// was opened.
  std::uint64_t Size() const { return size_; }
  std::int64_t Modified() const { return modified_; }

  /// Up to `size` bytes from where the last read ended; 0 at the end. On a
  /// failure returns 0 with `error` set.
  std::size_t Read(char* into, std::size_t size, int& error);
  /// Exactly `size` bytes from `offset` (a short file is a failure: false
  /// with `error` set, EIO when the file ended first). Does not move the
  /// place of Read.
  bool ReadAt(std::uint64_t offset, void* into, std::size_t size, int& error);
  /// Back to the first byte for Read.
  bool Rewind(int& error);

private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  InputProblem problem_ = InputProblem::Missing;
  int error_ = 0;
  std::uint64_t size_ = 0;
  std::int64_t modified_ = 0;
  std::uint64_t at_ = 0;  // where Read goes on
  void Close();
};

/// The size and modification time of the regular file at `path` as Open
/// gives them, without keeping it open; false when it cannot be opened.
bool FileState(const std::string& path, std::uint64_t& size, std::int64_t& modified);

#ifdef _WIN32
/// The path as Windows' wide calls take it: converted from the ANSI code
/// page, made full, and given the "\\?\" prefix (or "\\?\UNC\" for a share),
/// so that it is not bound by MAX_PATH. A device name ("\\.\…") stays as it
/// is; empty when the path cannot be converted.
std::wstring WidePath(const std::string& path);
#endif

}  // namespace kl
