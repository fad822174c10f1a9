// The dictionary cache's files on Windows: GetFullPathNameW, and a write put
// in place by MoveFileExW, all through the paths' wide forms (no MAX_PATH
// bound).

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <random>
#include <string>

#include "cache_file.h"
#include "engine/input_file.h"

namespace kl::cache_file {

// Builds names and replaces files through WidePath, whose empty result ends both Absolute and
// Replace before a file is touched. Absolute measures the UTF-8 form first, then fills a string of
// exactly that size.
std::string Absolute(const std::string& path) {
  const std::wstring wide = WidePath(path);
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder + "\\" + name;
}

bool Replace(const std::string& path, const unsigned char* bytes, std::size_t size) {
  const std::wstring target = WidePath(path);
  if (target.empty()) return false;
  // Added to the full wide path, so the temporary lies in the target's folder and the move needs
  // no copy between volumes.
  const std::wstring temporary = target + L"." + std::to_wstring(std::random_device{}()) + L".tmp";
  const HANDLE file =
      ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < size;) {
    // WriteFile counts in a 32-bit DWORD, so one call gets at most 1 GiB; 2.5 GiB takes at least
    // three.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, std::size_t{1} << 30));
    DWORD written = 0;
    ok = ::WriteFile(file, bytes + done, chunk, &written, nullptr) && written > 0;
    done += written;
  }
  // The handle was opened without sharing, so it must be closed before the file can be moved or
  // deleted.
  ok = ::CloseHandle(file) && ok;
  ok = ok && ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (!ok) ::DeleteFileW(temporary.c_str());
  return ok;
}

}  // namespace kl::cache_file
