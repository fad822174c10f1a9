// Opening a file to read on Windows: CreateFileW on the path's wide, full
// form with the "\\?\" prefix (no MAX_PATH bound), GetFileType and
// GetFileInformationByHandle on what was opened, ReadFile. The system's error
// codes are turned into errno's values, as the rest of the program reports
// them.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "engine/input_file.h"

namespace kl {
namespace {

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

HANDLE AsHandle(void* h) {
  return static_cast<HANDLE>(h);
}

}  // namespace

std::wstring WidePath(const std::string& path) {
  if (path.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), n);
  // Already in the system's own form: as it is.
  if (wide.rfind(L"\\\\?\\", 0) == 0 || wide.rfind(L"\\\\.\\", 0) == 0) return wide;
  DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  size = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (size == 0 || size >= full.size()) return {};
  full.resize(size);
  // A reserved device name (CON, NUL) comes back as "\\.\NUL": a device, not a file.
  if (full.rfind(L"\\\\.\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

InputFile InputFile::Open(const std::string& path, std::uint64_t mostBytes) {
  InputFile file;
  const std::wstring wide = WidePath(path);
  if (wide.empty()) {
    file.error_ = ENOENT;
    file.problem_ = InputProblem::Missing;
    return file;
  }
  // Shared for writing and deleting: another program may have the file open,
  // and a new prepared form may be put in its place while this one is read.
  // FILE_FLAG_BACKUP_SEMANTICS opens a folder too, so that it is told apart.
  const HANDLE h =
      ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    file.error_ = ErrnoOf(::GetLastError());
    file.problem_ = file.error_ == ENOENT ? InputProblem::Missing : InputProblem::Unreadable;
    return file;
  }
  file.handle_ = h;
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    file.problem_ = InputProblem::NotRegular;
  } else if (!::GetFileInformationByHandle(h, &info)) {
    file.error_ = ErrnoOf(::GetLastError());
    file.problem_ = InputProblem::Unreadable;
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    file.problem_ = InputProblem::Folder;
  } else {
    const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > mostBytes) {
      file.problem_ = InputProblem::TooLarge;
    } else {
      file.problem_ = InputProblem::None;
      file.size_ = size;
      file.modified_ =
          static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                    info.ftLastWriteTime.dwLowDateTime);
      return file;
    }
  }
  file.Close();
  return file;
}

InputFile::InputFile(InputFile&& other) noexcept {
  *this = std::move(other);
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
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
  if (handle_ != nullptr) ::CloseHandle(AsHandle(handle_));
  handle_ = nullptr;
}

namespace {

// One ReadFile at `offset`; false with `error` set on a failure.
bool ReadOnce(HANDLE h, std::uint64_t offset, void* into, std::size_t size, DWORD& got, int& error) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 30));
  got = 0;
  if (!::ReadFile(h, into, want, &got, &where)) {
    const DWORD e = ::GetLastError();
    if (e == ERROR_HANDLE_EOF) return true;  // got stays 0
    error = ErrnoOf(e);
    return false;
  }
  return true;
}

}  // namespace

std::size_t InputFile::Read(char* into, std::size_t size, int& error) {
  if (handle_ == nullptr) {
    error = EBADF;
    return 0;
  }
  DWORD got = 0;
  if (!ReadOnce(AsHandle(handle_), at_, into, size, got, error)) return 0;
  at_ += got;
  return got;
}

bool InputFile::ReadAt(std::uint64_t offset, void* into, std::size_t size, int& error) {
  if (handle_ == nullptr) {
    error = EBADF;
    return false;
  }
  auto* bytes = static_cast<char*>(into);
  std::size_t done = 0;
  while (done < size) {
    DWORD got = 0;
    if (!ReadOnce(AsHandle(handle_), offset + done, bytes + done, size - done, got, error)) return false;
    if (got == 0) {
      error = EIO;
      return false;
    }
    done += got;
  }
  return true;
}

bool InputFile::Rewind(int& error) {
  if (handle_ == nullptr) {
    error = EBADF;
    return false;
  }
  at_ = 0;
  return true;
}

bool FileState(const std::string& path, std::uint64_t& size, std::int64_t& modified) {
  const InputFile file = InputFile::Open(path);
  if (!file.IsOpen()) return false;
  size = file.Size();
  modified = file.Modified();
  return true;
}

}  // namespace kl
