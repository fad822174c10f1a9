// The tool's system layer on Windows: the command line as UTF-16 from the
// system, the standard handles written with WriteFile (bytes as they are, so
// the output is the same as on Linux), the console's output code page set to
// UTF-8 while the tool runs, GetModuleFileNameW, the console's Ctrl-C handler.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <atomic>
#include <cstring>

#include "engine/cp1252.h"
#include "engine/input_file.h"
#include "platform.h"

namespace kl::cli {

namespace {

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  // The second press takes the system's way: the program ends at once.
  return detail::interrupted.exchange(true) ? FALSE : TRUE;
}

HANDLE Handle(Stream stream) {
  return ::GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// UTF-16 to UTF-8. A lone surrogate gives the three bytes of its own value,
// which the conversion to code page 1252 then refuses as malformed UTF-8.
std::string Utf16ToUtf8(const wchar_t* text, std::size_t size) {
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    char32_t ch = static_cast<char16_t>(text[i]);
    if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < size) {
      const char32_t low = static_cast<char16_t>(text[i + 1]);
      if (low >= 0xDC00 && low < 0xE000) {
        ch = 0x10000 + ((ch - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    AppendUtf8(out, ch);
  }
  return out;
}

std::string FromCodePage(UINT codePage, const std::string& text) {
  if (text.empty()) return {};
  const int n = ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return Utf16ToUtf8(wide.data(), wide.size());
}

// The system's text for an error code of GetLastError, without its line end.
std::string SystemText(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = n > 0 ? Utf16ToUtf8(buffer, n) : "Windows error " + std::to_string(error);
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  return text;
}

std::string ToAnsi(const std::wstring& text, BOOL* lossy) {
  const int size = static_cast<int>(text.size());
  const int n =
      ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), size, nullptr, 0, nullptr, lossy);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), size, out.data(), n, nullptr, lossy);
  return out;
}

}  // namespace

std::atomic<bool> detail::interrupted{false};

ProcessSession::ProcessSession() {
  // Rows and messages are written as UTF-8; a console shows them right only
  // with its output code page set so. The user's setting comes back at the end.
  const UINT current = ::GetConsoleOutputCP();
  if (current != 0 && current != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) savedCodePage_ = current;
}

ProcessSession::~ProcessSession() {
  if (savedCodePage_ != 0) ::SetConsoleOutputCP(savedCodePage_);
}

std::vector<std::string> Arguments(int, char**) {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(Utf16ToUtf8(wide[i], std::wcslen(wide[i])));
  ::LocalFree(wide);
  return args;
}

std::string ProgramFolder(const char* argv0) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) {
      path.clear();
      break;
    }
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const auto cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos) {
    const std::string p = argv0 != nullptr ? argv0 : "";
    const auto narrowCut = p.find_last_of("\\/");
    return narrowCut == std::string::npos ? std::string(".\\") : p.substr(0, narrowCut + 1);
  }
  // The loader opens narrow paths in the ANSI code page, so the folder is
  // given in it; a folder name outside that code page is given in its short
  // form, which is plain ASCII.
  std::wstring folder = path.substr(0, cut + 1);
  BOOL lossy = FALSE;
  std::string ansi = ToAnsi(folder, &lossy);
  if (lossy) {
    std::wstring shortForm(folder.size() + 1, L'\0');
    const DWORD m =
        ::GetShortPathNameW(folder.c_str(), shortForm.data(), static_cast<DWORD>(shortForm.size()));
    if (m > 0 && m < shortForm.size()) {
      shortForm.resize(m);
      ansi = ToAnsi(shortForm, &lossy);
    }
  }
  return ansi;
}

std::string PathForMessage(const std::string& nativePath) {
  return FromCodePage(CP_ACP, nativePath);
}

bool IsTerminal(Stream stream) {
  const HANDLE h = Handle(stream);
  DWORD mode = 0;
  return h != INVALID_HANDLE_VALUE && h != nullptr && ::GetFileType(h) == FILE_TYPE_CHAR &&
         ::GetConsoleMode(h, &mode) != 0;
}

WriteResult Write(Stream stream, const char* data, std::size_t size) {
  const HANDLE h = Handle(stream);
  std::size_t done = 0;
  while (done < size) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(h, data + done, want, &written, nullptr) || written == 0) {
      const DWORD error = ::GetLastError();
      return {false, error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA, SystemText(error)};
    }
    done += written;
  }
  return {};
}

void KeepThreadMemory() {}

void CatchInterrupt() {
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

std::string ErrorText(int errorNumber) {
  return FromCodePage(CP_ACP, std::strerror(errorNumber));
}

PathCheck CheckPath(const std::string& nativePath) {
  // As the loader opens it: the wide full form, so that a long path is looked at too.
  const std::wstring wide = WidePath(nativePath);
  if (wide.empty()) return {PathKind::Missing, SystemText(ERROR_INVALID_NAME)};
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
      return {PathKind::Missing, SystemText(error)};
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    return {PathKind::Folder, {}};
  }
  const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {PathKind::Unreadable, SystemText(::GetLastError())};
  const DWORD type = ::GetFileType(h);
  ::CloseHandle(h);
  if (type == FILE_TYPE_CHAR) return {PathKind::Device, {}};
  if (type != FILE_TYPE_DISK) return {PathKind::Special, {}};
  return {};
}

}  // namespace kl::cli
