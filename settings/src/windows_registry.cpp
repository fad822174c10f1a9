// The Windows backend: the system registry through its ANSI functions, so that
// texts cross in the system's ANSI code page as the program holds them.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "settings/registry_windows.h"
#include "value_registry.h"

namespace kl {

namespace {

// Text of a Windows error code as it goes into LastError. FormatMessageA allocates the buffer
// itself, so it has to be released with LocalFree after the copy. When the system has no text for
// the code, the number stands in, for example "error 1234567".
std::string SystemText(DWORD error) {
  char* buffer = nullptr;
  DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text = n && buffer ? std::string(buffer, n) : "error " + std::to_string(error);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Joins the base and a path without doubling separators: base "Test" and path "\A\B" give
// "Test\A\B". An empty base gives "A\B", and an empty path gives the base alone. Leading
// backslashes go because a subkey name is relative to its root key.
std::string Below(const std::string& base, const std::string& path) {
  std::string p = path;
  while (!p.empty() && p.front() == '\\') p.erase(p.begin());
  if (base.empty()) return p;
  return p.empty() ? base : base + "\\" + p;
}

class WindowsRegistry final : public detail::ValueRegistry {
public:
  explicit WindowsRegistry(std::string base) : base_(std::move(base)) {}
  ~WindowsRegistry() override { CloseKey(); }

  bool OpenKey(const std::string& path, bool create) override {
    // One key is held at a time; without this, the open below would overwrite the handle and leak
    // it.
    CloseKey();
    std::string sub = Below(base_, path);
    // Set before the open, so that a failed open can also name its key in LastError.
    keyName_ = "HKEY_CURRENT_USER\\" + sub;
    LONG rc = create ? RegCreateKeyExA(HKEY_CURRENT_USER, sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_READ | KEY_WRITE, nullptr, &key_, nullptr)
                     : RegOpenKeyExA(HKEY_CURRENT_USER, sub.c_str(), 0, KEY_READ | KEY_WRITE, &key_);
    if (rc != ERROR_SUCCESS) {
      // A null handle is how Find, Store and CloseKey know that no key is open.
      key_ = nullptr;
      lastError_ = static_cast<DWORD>(rc);
      return false;
    }
    return true;
  }

  void CloseKey() override {
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
  }

  // Every settings error names where the settings are: here the key.
  std::string LastError() const override {
    // A later success does not clear the code, so the text belongs to the most recent recorded
    // failure and should be read right after one.
    return lastError_ ? keyName_ + ": " + SystemText(lastError_) : std::string();
  }

protected:
  Lookup Find(const std::string& name, RegistryValue& value) override {
    if (!key_) return Lookup::Failed;
    DWORD type = 0, size = 0;
    // With no buffer, this call only reports the size the data needs.
    LONG rc = RegQueryValueExA(key_, name.c_str(), nullptr, &type, nullptr, &size);
    // The value may grow between the two calls; ask again until it fits.
    while (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
      value.Data.resize(size);
      DWORD got = size;
      rc = RegQueryValueExA(key_, name.c_str(), nullptr, &type, size ? value.Data.data() : nullptr, &got);
      if (rc == ERROR_SUCCESS) {
        // The value may also have shrunk since it was measured; the cut drops the bytes that were
        // not filled.
        value.Data.resize(got);
        value.Type = type;
        return Lookup::Found;
      }
      // The next try must be larger or the loop would not progress. If the reported size is no
      // bigger than the buffer, it is grown here: 10 becomes 36, and 0 becomes 16.
      if (rc == ERROR_MORE_DATA) size = got > size ? got : size * 2 + 16;
    }
    // A missing value is an ordinary answer, so it leaves lastError_ alone.
    if (rc == ERROR_FILE_NOT_FOUND) return Lookup::Missing;
    lastError_ = static_cast<DWORD>(rc);
    return Lookup::Failed;
  }

  bool Store(const std::string& name, const RegistryValue& value) override {
    if (!key_) return false;  // lastError_ still holds why the key did not open
    LONG rc =
        RegSetValueExA(key_, name.c_str(), 0, value.Type, value.Data.empty() ? nullptr : value.Data.data(),
                       static_cast<DWORD>(value.Data.size()));
    if (rc != ERROR_SUCCESS) {
      lastError_ = static_cast<DWORD>(rc);
      return false;
    }
    return true;
  }

private:
  std::string base_;
  // Kept by CloseKey, as lastError_ is, so an error can still be told after the key is closed.
  std::string keyName_;
  HKEY key_ = nullptr;
  DWORD lastError_ = 0;
};

}  // namespace

std::unique_ptr<Registry> CreateWindowsRegistry(const std::string& base) {
  return std::make_unique<WindowsRegistry>(base);
}

// A tree that was not there counts as deleted, so a caller may clean up without checking first.
bool DeleteUserRegistryTree(const std::string& subkey) {
  LONG rc = RegDeleteTreeA(HKEY_CURRENT_USER, subkey.c_str());
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

std::unique_ptr<Registry> CreateUserRegistry() {
  return CreateWindowsRegistry(std::string());
}

}  // namespace kl
