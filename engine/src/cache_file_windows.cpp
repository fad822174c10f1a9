// The dictionary cache's files on Windows: GetFileInformationByHandle,
// ReadFile, CreateFileMapping and MoveFileEx, with paths in the ANSI code
// page as the loader opens them.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <random>
#include <string>

#include "cache_file.h"

namespace kl::cache_file {
namespace {

// Closes a file or section handle when the scope ends. It must be given a valid handle, so each
// use follows the check for a failed open.
struct CloseHandleAtEnd {
  HANDLE handle;
  ~CloseHandleAtEnd() { ::CloseHandle(handle); }
};

// Joins the two 32-bit halves: high 1 and low 5 give 4294967301. The high half is widened before
// the shift, which would otherwise push it out of a 32-bit value.
std::int64_t TimeOf(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
}

// Seeks to `offset` itself, so the order of calls on one handle does not matter. A read that meets
// the end of the file succeeds with fewer bytes, and `into` is cut to them. `size` is passed on as
// a DWORD and so must fit in 32 bits.
bool ReadAt(HANDLE file, std::string& into, std::size_t size, std::uint64_t offset) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!::SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return false;
  into.resize(size);
  DWORD got = 0;
  if (!::ReadFile(file, into.data(), static_cast<DWORD>(size), &got, nullptr)) return false;
  into.resize(got);
  return true;
}

// Owns the view: it must be the start address MapViewOfFile returned, since UnmapViewOfFile takes
// that address and no size.
class WindowsMapping final : public Mapping {
public:
  WindowsMapping(const void* view, std::size_t size) {
    data_ = static_cast<const unsigned char*>(view);
    size_ = size;
  }
  ~WindowsMapping() override { ::UnmapViewOfFile(data_); }
};

}  // namespace

std::optional<Glance> Look(const std::string& path, std::size_t block) {
  // Sharing reads, writes and deletes lets other programs go on using the file while it is looked
  // at.
  const HANDLE file =
      ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  const CloseHandleAtEnd closing{file};
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  Glance glance;
  glance.Size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  glance.Modified = TimeOf(info.ftLastWriteTime);
  if (!ReadAt(file, glance.First, block, 0)) return std::nullopt;
  if (glance.Size > block && !ReadAt(file, glance.Last, block, glance.Size - block)) return std::nullopt;
  return glance;
}

std::optional<Glance> State(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // Reads the attributes by path without opening the file for its data. Size and time are composed
  // as in Look, so the two results can be compared.
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  Glance glance;
  glance.Size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  glance.Modified = TimeOf(data.ftLastWriteTime);
  return glance;
}

std::string Absolute(const std::string& path) {
  char buffer[MAX_PATH * 4];
  const DWORD n = ::GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
  // On success the result is the length without the closing zero; when the buffer is too small it
  // is the size needed. A value of at least the buffer's size therefore means that no path was
  // written.
  if (n == 0 || n >= sizeof buffer) return std::string();
  return std::string(buffer, n);
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder + "\\" + name;
}

std::unique_ptr<Mapping> Map(const std::string& path) {
  // Shared for deleting, so that another start can put a new file in its place.
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const CloseHandleAtEnd closingFile{file};
  LARGE_INTEGER size{};
  // An empty file is refused because no section can be made from it. The comparison with SIZE_MAX
  // matters where size_t has 32 bits and a larger file could not be addressed.
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileSizeEx(file, &size) || size.QuadPart <= 0 ||
      static_cast<std::uint64_t>(size.QuadPart) > SIZE_MAX) {
    return nullptr;
  }
  // Zero for both size halves makes the section as long as the file; the zero length given to
  // MapViewOfFile below likewise takes all of it.
  const HANDLE section = ::CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (section == nullptr) return nullptr;
  const CloseHandleAtEnd closingSection{section};
  // The view keeps the section and the file open by itself.
  const void* view = ::MapViewOfFile(section, FILE_MAP_READ, 0, 0, 0);
  if (view == nullptr) return nullptr;
  return std::make_unique<WindowsMapping>(view, static_cast<std::size_t>(size.QuadPart));
}

bool Replace(const std::string& path, const unsigned char* bytes, std::size_t size) {
  const std::string temporary = path + "." + std::to_string(std::random_device{}()) + ".tmp";
  // CREATE_NEW fails if the random name is already taken, so two writers cannot share one
  // temporary file.
  const HANDLE file =
      ::CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < size;) {
    // WriteFile counts in 32 bits, so large data goes out in pieces of at most 1 GiB: 2.5 GiB
    // takes pieces of 1, 1 and 0.5.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, std::size_t{1} << 30));
    DWORD written = 0;
    // A write that reports success but moves no bytes counts as a failure; otherwise the loop
    // might never end.
    ok = ::WriteFile(file, bytes + done, chunk, &written, nullptr) && written > 0;
    done += written;
  }
  // The handle must be closed before the move: it was opened without sharing, and the file could
  // not be renamed while it is held.
  ok = ::CloseHandle(file) && ok;
  ok = ok && ::MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
  // After any failure only the temporary file is deleted; the one at `path` has not been touched.
  if (!ok) ::DeleteFileA(temporary.c_str());
  return ok;
}

}  // namespace kl::cache_file
