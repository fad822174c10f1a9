// The registry file backend (everywhere but Windows). The file is shared with
// other running copies and may have been edited by hand, so a save re-reads it
// under a lock, changes only the values it writes, and replaces it in one
// step; whatever cannot be read is kept, never silently overwritten.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <system_error>
#include <thread>

#include "settings/registry_file.h"
#include "value_registry.h"

namespace kl {

namespace {

namespace fs = std::filesystem;

// A path as the program's texts hold it, in code page 1252: the file system's
// UTF-8 names are converted where the characters are in Latin-1, which holds
// every Finnish letter (others become "?"); bytes that are not UTF-8 stay as they are.
std::string PathText(const fs::path& path) {
  const std::string bytes = path.string();
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      continue;
    }
    const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (length == 0 || i + length > bytes.size()) return bytes;
    char32_t ch = b & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(bytes[i + k]);
      if ((c & 0xC0) != 0x80) return bytes;
      ch = ch << 6 | (c & 0x3F);
    }
    out.push_back(ch >= 0xA0 && ch <= 0xFF ? static_cast<char>(ch) : '?');
    i += length - 1;
  }
  return out;
}

// "<path>: <the system's text>": every settings error names its file.
std::string Named(const fs::path& path, int error) {
  return PathText(path) + ": " + std::system_category().message(error);
}

// The key path as the file writes it: the root's name and the path below it.
std::string FilePath(const std::string& path) {
  std::string p = path;
  while (!p.empty() && p.front() == '\\') p.erase(p.begin());
  while (!p.empty() && p.back() == '\\') p.pop_back();
  return p.empty() ? "HKEY_CURRENT_USER" : "HKEY_CURRENT_USER\\" + p;
}

fs::path WithSuffix(const fs::path& file, const char* suffix) {
  fs::path p = file;
  p += suffix;
  return p;
}

enum class ReadResult { Ok, Missing, Failed };

// Larger than any settings file kept beside others' keys (some 20 MB for
// 2,000 of them); a file past it is not ours to read into memory whole.
constexpr off_t kLargestFile = off_t{64} << 20;

std::string TooLarge() {
  return "se on liian suuri (yli " + std::to_string(kLargestFile >> 20) + " Mt)";
}

// Reads the whole file, or says why not in `why` (code page 1252). Only a
// regular file is read: a pipe would hold the start-up until someone wrote
// to it, and a device such as /dev/zero would fill the memory.
ReadResult ReadWhole(const fs::path& file, std::string& text, std::string& why) {
  why.clear();
  // Not blocking, for a pipe: opening one to read waits for a writer.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    why = std::system_category().message(error);
    return error == ENOENT ? ReadResult::Missing : ReadResult::Failed;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    why = std::system_category().message(errno);
  } else if (S_ISDIR(info.st_mode)) {
    why = std::system_category().message(EISDIR);
  } else if (!S_ISREG(info.st_mode)) {
    why = "se ei ole tavallinen tiedosto";
  } else if (info.st_size > kLargestFile) {
    why = TooLarge();
  }
  if (!why.empty()) {
    ::close(fd);
    return ReadResult::Failed;
  }
  text.clear();
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      why = std::system_category().message(errno);
      ::close(fd);
      return ReadResult::Failed;
    }
    if (n == 0) break;
    // A file that grows while it is read is held to the same bound.
    if (text.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(kLargestFile)) {
      why = TooLarge();
      ::close(fd);
      return ReadResult::Failed;
    }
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

// The file a save replaces: `file` itself, or where its symbolic links lead
// (settings kept with other dotfiles in a repository), so that a link stays a
// link and its target gets the values. Empty, with `error`, on a loop.
fs::path Target(const fs::path& file, int& error) {
  fs::path path = file;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    fs::path next = fs::read_symlink(path, ec);
    if (ec) {
      error = ec.value();
      return {};
    }
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  error = ELOOP;
  return {};
}

// A new file of its own beside `file`: created exclusively and without
// following a link, so that nothing planted under any name is written through.
int CreateTemporary(const fs::path& file, fs::path& temp, int& error) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix = ".tmp-";
    for (int i = 0; i < 8; ++i) suffix.push_back(kLetters[random() % (sizeof kLetters - 1)]);
    temp = WithSuffix(file, suffix.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      error = errno;
      return -1;
    }
  }
  error = EEXIST;
  return -1;
}

// Removes the temporary files beside `file` that a save killed before its
// rename left behind. Only under the lock: then no other save is writing one.
void RemoveLeftovers(const fs::path& file) {
  const std::string prefix = file.filename().string() + ".tmp-";
  std::error_code ec;
  for (fs::directory_iterator it(file.has_parent_path() ? file.parent_path() : fs::path("."), ec), end;
       !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with(prefix)) ::unlink(it->path().c_str());
  }
}

// Replaces `file` with `text` so that a reader, or a restart after a crash at
// any moment, finds either the old or the new file whole: write a temporary
// file beside it, flush it to disk, rename it over the old one, flush the folder.
bool ReplaceFile(const fs::path& file, const std::string& text, int& error) {
  fs::path temp;
  int fd = CreateTemporary(file, temp, error);
  if (fd < 0) return false;
  // The file keeps the permissions it had.
  struct stat old {};
  if (::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 0777);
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
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// The lock on the file, held on a lock file beside it: the file itself is
// replaced by each write, so a lock on it would not outlive the write. A copy
// that is stopped or hung while holding it must not hang this one: the wait is
// bounded, and the caller's events go on meanwhile.
class Lock {
public:
  Lock(const fs::path& path, std::chrono::milliseconds limit, const std::function<void()>& whileWaiting) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      error_ = errno;
      return;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
        error_ = errno;
        return;
      }
      if (whileWaiting) whileWaiting();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    held_ = true;
  }
  ~Lock() {
    if (fd_ >= 0) ::close(fd_);  // releases the lock
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  bool Held() const { return held_; }
  int Error() const { return error_; }

private:
  int fd_ = -1;
  int error_ = 0;
  bool held_ = false;
};

// One gathered write: a value to store, or a number to add to what is stored.
struct Change {
  std::string Key;
  std::string Name;
  RegistryValue Value;
  bool Add = false;
  std::int32_t Delta = 0;
  std::int32_t Unreadable = 0;
};

void Apply(RegFile& file, const Change& change) {
  auto& values = file.AddKey(change.Key).Values;
  RegistryValue* stored = nullptr;
  for (auto& [n, v] : values) {
    if (RegFile::SameName(n, change.Name)) stored = &v;
  }
  RegistryValue value = change.Value;
  if (change.Add) {
    const auto now = static_cast<std::uint32_t>(
        (stored ? detail::DwordOf(*stored) : std::nullopt).value_or(change.Unreadable));
    value = detail::DwordValue(static_cast<std::int32_t>(now + static_cast<std::uint32_t>(change.Delta)));
  }
  if (stored) {
    *stored = std::move(value);
  } else {
    values.emplace_back(change.Name, std::move(value));
  }
}

class FileRegistry final : public detail::ValueRegistry {
public:
  FileRegistry(fs::path file, FileRegistryOptions options) : file_(std::move(file)), options_(options) {}
  ~FileRegistry() override { CloseKey(); }

  bool OpenKey(const std::string& path, bool create) override {
    CloseKey();
    lastError_.clear();
    keyPath_ = FilePath(path);
    if (create) {
      std::error_code ec;
      fs::create_directories(file_.parent_path(), ec);
      if (ec) {
        lastError_ = Named(file_.parent_path(), ec.value());
        return false;
      }
    } else {
      // The file is read when a value is first looked up; here only when the
      // key must already be there.
      if (!Read()) return false;
      if (!doc_.FindKey(keyPath_)) {
        lastError_ = Named(file_, ENOENT);
        return false;
      }
    }
    open_ = true;
    return true;
  }

  void CloseKey() override {
    open_ = false;
    read_ = false;
    doc_ = RegFile();
    damage_ = RegFileDamage();
  }

  std::string LastError() const override { return lastError_; }

  bool AddInteger(const std::string& name, std::int32_t delta, std::int32_t unreadable) override {
    if (!open_) return false;
    pending_.push_back({keyPath_, name, {}, true, delta, unreadable});
    return depth_ > 0 || Commit({});
  }

  void BeginWrites() override {
    if (depth_++ == 0) pending_.clear();
  }

  bool CommitWrites(const std::function<void()>& whileWaiting) override {
    if (depth_ == 0 || --depth_ > 0) return true;
    return Commit(whileWaiting);
  }

  void CancelWrites() override {
    depth_ = 0;
    pending_.clear();
  }

  std::string ReadProblem() override {
    if (!open_) return {};
    Read();
    return problem_;
  }

protected:
  Lookup Find(const std::string& name, RegistryValue& value) override {
    if (!open_ || !Read()) return Lookup::Failed;
    if (const RegFileKey* key = doc_.FindKey(keyPath_)) {
      for (const auto& [n, v] : key->Values) {
        if (RegFile::SameName(n, name)) {
          value = v;
          return Lookup::Found;
        }
      }
    }
    // A value on a line that could not be read is not missing but damaged.
    for (const auto& [k, n] : damage_.Values) {
      if (RegFile::SameName(k, keyPath_) && RegFile::SameName(n, name)) return Lookup::Failed;
    }
    return Lookup::Missing;
  }

  bool Store(const std::string& name, const RegistryValue& value) override {
    if (!open_) return false;  // lastError_ still holds why the key did not open
    // A line break in a name cannot be written in a REGEDIT4 line.
    if (name.find_first_of("\r\n") != std::string::npos) {
      lastError_ = Named(file_, EINVAL);
      return false;
    }
    pending_.push_back({keyPath_, name, value});
    return depth_ > 0 || Commit({});
  }

private:
  // Reads the file once per opening of the key. A damaged file is read as far
  // as it can be and kept whole as .bak at once, so that the user, told of it
  // at start, finds the backup there.
  bool Read() {
    if (read_) return readOk_;
    read_ = true;
    readOk_ = false;
    problem_.clear();
    std::string text;
    std::string why;
    switch (ReadWhole(file_, text, why)) {
      case ReadResult::Failed:
        lastError_ = PathText(file_) + ": " + why;
        // Code page 1252: "käytössä, eikä".
        problem_ = "Asetustiedostoa " + PathText(file_) + " ei voi lukea: " + why +
                   ". Asetusten oletusarvot ovat k\xE4yt\xF6ss\xE4, eik\xE4 tiedostoa korvata ennen kuin "
                   "se voidaan lukea";
        return false;
      case ReadResult::Missing:
        doc_ = RegFile();
        break;
      case ReadResult::Ok: {
        RegFileReading reading = ReadRegFile(text);
        doc_ = std::move(reading.File);
        damage_ = std::move(reading.Damage);
        if (damage_.Any()) TellDamage(text);
        break;
      }
    }
    readOk_ = true;
    return true;
  }

  void TellDamage(const std::string& text) {
    const fs::path backup = WithSuffix(file_, ".bak");
    std::string kept;
    int error = 0;
    if (backedUp_ == text || ReplaceFile(backup, text, error)) {
      backedUp_ = text;
      kept = ". Alkuper\xE4inen tiedosto on tallessa nimell\xE4 " + PathText(backup);
    } else {
      kept = ". Varmuuskopiota " + Named(backup, error) + " ei voitu tehd\xE4";
    }
    if (damage_.Unknown) {
      problem_ = "Asetustiedosto " + PathText(file_) +
                 " ei ole rekisteritiedosto, joten asetusten oletusarvot ovat k\xE4yt\xF6ss\xE4" + kept;
    } else {
      problem_ = "Asetustiedostossa " + PathText(file_) + " on vioittuneita rivej\xE4 (" +
                 std::to_string(damage_.Lines) + "); niiden asetukset saavat oletusarvonsa, muut luettiin" +
                 kept;
    }
  }

  // Stores the gathered writes in one rewrite under the lock: the file as it
  // is now, with just these values changed.
  bool Commit(const std::function<void()>& whileWaiting) {
    std::vector<Change> changes = std::move(pending_);
    pending_.clear();
    if (changes.empty()) return true;
    const fs::path lockPath = WithSuffix(file_, ".lock");
    Lock lock(lockPath, options_.LockWait, whileWaiting);
    if (!lock.Held()) {
      lastError_ = lock.Error() == EWOULDBLOCK ? PathText(lockPath) + ": lukko on toisen ohjelman hallussa"
                                               : Named(lockPath, lock.Error());
      return false;
    }
    int error = 0;
    const fs::path target = Target(file_, error);
    if (target.empty()) {
      lastError_ = Named(file_, error);
      return false;
    }
    RemoveLeftovers(target);
    RemoveLeftovers(WithSuffix(file_, ".bak"));
    std::string text;
    std::string why;
    RegFileReading now;
    switch (ReadWhole(file_, text, why)) {
      case ReadResult::Failed:
        // A file that cannot be read is not replaced: what it holds is not known.
        lastError_ = PathText(file_) + ": " + why;
        return false;
      case ReadResult::Missing:
        break;
      case ReadResult::Ok:
        now = ReadRegFile(text);
        break;
    }
    if (now.Damage.Any()) {
      // Nothing the user had is lost: the damaged file is kept beside the new one.
      const fs::path backup = WithSuffix(file_, ".bak");
      if (!ReplaceFile(backup, text, error)) {
        lastError_ = Named(backup, error);
        return false;
      }
      backedUp_ = text;
    }
    for (const Change& change : changes) Apply(now.File, change);
    if (!ReplaceFile(target, FormatRegFile(now.File), error)) {
      lastError_ = Named(target, error);
      return false;
    }
    if (open_) {
      // What this opening reads from now on is what was stored.
      doc_ = std::move(now.File);
      damage_ = RegFileDamage();
      read_ = readOk_ = true;
      problem_.clear();
    }
    return true;
  }

  fs::path file_;
  FileRegistryOptions options_;
  std::string keyPath_;
  bool open_ = false;
  bool read_ = false;
  bool readOk_ = false;
  RegFile doc_;
  RegFileDamage damage_;
  std::string problem_;
  std::string backedUp_;  // the damaged text last kept as .bak
  std::vector<Change> pending_;
  int depth_ = 0;
  std::string lastError_;
};

}  // namespace

std::unique_ptr<Registry> CreateFileRegistry(const std::filesystem::path& file, FileRegistryOptions options) {
  return std::make_unique<FileRegistry>(file, options);
}

std::unique_ptr<Registry> CreateUserRegistry() {
  return CreateFileRegistry(DefaultRegistryFilePath());
}

}  // namespace kl
