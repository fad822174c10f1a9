// The registry file backend (everywhere but Windows).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "settings/registry_file.h"
#include "value_registry.h"

namespace kl {

namespace {

namespace fs = std::filesystem;

std::string ErrnoText(int error) {
  return std::system_category().message(error);
}

// The key path as the file writes it: the root's name and the path below it.
std::string FilePath(const std::string& path) {
  std::string p = path;
  while (!p.empty() && p.front() == '\\') p.erase(p.begin());
  while (!p.empty() && p.back() == '\\') p.pop_back();
  return p.empty() ? "HKEY_CURRENT_USER" : "HKEY_CURRENT_USER\\" + p;
}

enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadWhole(const fs::path& file, std::string& text, int& error) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return error == ENOENT ? ReadResult::Missing : ReadResult::Failed;
  }
  text.clear();
  char buffer[8192];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      ::close(fd);
      return ReadResult::Failed;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ReadResult::Ok;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Replaces `file` with `text` so that a reader, or a restart after a crash at
// any moment, finds either the old or the new file whole: write a temporary
// file beside it, flush it to disk, rename it over the old one, flush the folder.
bool ReplaceFile(const fs::path& file, const std::string& text, int& error) {
  fs::path temp = file;
  temp += ".tmp";  // one name is enough: only the holder of the lock writes
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = errno;
    return false;
  }
  struct stat old {};
  if (::stat(file.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  if (!WriteAll(fd, text) || ::fsync(fd) != 0) {
    error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  if (::close(fd) != 0 || ::rename(temp.c_str(), file.c_str()) != 0) {
    error = errno;
    ::unlink(temp.c_str());
    return false;
  }
  int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

class FileRegistry final : public detail::ValueRegistry {
public:
  explicit FileRegistry(fs::path file) : file_(std::move(file)) {}
  ~FileRegistry() override { CloseKey(); }

  bool OpenKey(const std::string& path, bool create) override {
    CloseKey();
    lastError_.clear();
    if (create) {
      std::error_code ec;
      fs::create_directories(file_.parent_path(), ec);
      if (ec) return Refuse(ec.value());
    }
    int error = 0;
    std::string text;
    switch (ReadWhole(file_, text, error)) {
      case ReadResult::Failed:
        return Refuse(error);
      case ReadResult::Missing:
        doc_ = RegFile();
        break;
      case ReadResult::Ok:
        // An unparsable file reads as empty; it is kept as .bak when a write replaces it.
        doc_ = ParseRegFile(text).value_or(RegFile());
        break;
    }
    keyPath_ = FilePath(path);
    if (!doc_.FindKey(keyPath_)) {
      if (!create) {
        lastError_ = ErrnoText(ENOENT);
        return false;
      }
      // Created in memory; the file gets the key with the first value written.
      doc_.AddKey(keyPath_);
    }
    open_ = true;
    return true;
  }

  void CloseKey() override {
    open_ = false;
    doc_ = RegFile();
  }

  std::string LastError() const override { return lastError_; }

protected:
  Lookup Find(const std::string& name, RegistryValue& value) override {
    if (!open_) return Lookup::Failed;
    const RegFileKey* key = doc_.FindKey(keyPath_);
    if (!key) return Lookup::Missing;
    for (const auto& [n, v] : key->Values) {
      if (RegFile::SameName(n, name)) {
        value = v;
        return Lookup::Found;
      }
    }
    return Lookup::Missing;
  }

  // Each write is a whole read-modify-write under the lock, stored before it
  // returns: a refused write leaves the earlier ones stored, and what another
  // running copy stored since this key was opened is read again and kept.
  bool Store(const std::string& name, const RegistryValue& value) override {
    if (!open_) return false;  // lastError_ still holds why the key did not open
    // A line break in a name cannot be written in a REGEDIT4 line.
    if (name.find_first_of("\r\n") != std::string::npos) return Refuse(EINVAL);
    Lock lock(file_);
    if (lock.error) return Refuse(lock.error);

    int error = 0;
    std::string text;
    RegFile next;
    bool unparsable = false;
    switch (ReadWhole(file_, text, error)) {
      case ReadResult::Failed:
        return Refuse(error);
      case ReadResult::Missing:
        break;
      case ReadResult::Ok:
        if (auto parsed = ParseRegFile(text)) {
          next = std::move(*parsed);
        } else {
          unparsable = true;
        }
        break;
    }
    RegFileKey& key = next.AddKey(keyPath_);
    bool replaced = false;
    for (auto& [n, v] : key.Values) {
      if (RegFile::SameName(n, name)) {
        v = value;
        replaced = true;
        break;
      }
    }
    if (!replaced) key.Values.emplace_back(name, value);

    if (unparsable) {
      // Nothing the user had is lost: the file that could not be read is kept beside the new one.
      fs::path backup = file_;
      backup += ".bak";
      if (!ReplaceFile(backup, text, error)) return Refuse(error);
    }
    if (!ReplaceFile(file_, FormatRegFile(next), error)) return Refuse(error);
    doc_ = std::move(next);
    return true;
  }

private:
  // The lock on the file, held on a lock file beside it: the file itself is
  // replaced by each write, so a lock on it would not outlive the write.
  struct Lock {
    explicit Lock(const fs::path& file) {
      fs::path path = file;
      path += ".lock";
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0) {
        error = errno;
        return;
      }
      while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
          error = errno;
          return;
        }
      }
    }
    ~Lock() {
      if (fd >= 0) ::close(fd);  // releases the lock
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    int fd = -1;
    int error = 0;
  };

  bool Refuse(int error) {
    lastError_ = ErrnoText(error);
    return false;
  }

  fs::path file_;
  std::string keyPath_;
  RegFile doc_;
  bool open_ = false;
  std::string lastError_;
};

}  // namespace

std::unique_ptr<Registry> CreateFileRegistry(const std::filesystem::path& file) {
  return std::make_unique<FileRegistry>(file);
}

std::unique_ptr<Registry> CreateUserRegistry() {
  return CreateFileRegistry(DefaultRegistryFilePath());
}

}  // namespace kl
