#include "dictionary_cache.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/letters.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kl {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kKeyBlock = std::size_t{1} << 16;  // the first and last bytes hashed for the key
constexpr std::uint64_t kMagic = 0x3130544349444C4BULL;  // "KLDICT01" where bytes run low to high
constexpr std::uint64_t kLayout = 2;
constexpr std::size_t kMaxWordLength = 128;
constexpr std::uint64_t kUtf8 = 1;
constexpr std::uint64_t kLfLineEnds = 2;

// The start of a cache file; then the dictionary's path (padded to 8 bytes),
// the words' spans, their letter masks (padded to 8), their bytes (padded to
// 8) and WordStore::kSlack zero bytes.
struct Header {
  std::uint64_t Magic = kMagic;
  std::uint64_t Layout = kLayout;
  std::uint64_t SourceSize = 0;
  std::int64_t SourceModified = 0;
  std::uint64_t SourceHash = 0;
  std::uint64_t PathLength = 0;
  std::uint64_t WordCount = 0;
  std::uint64_t WordBytes = 0;
  std::uint64_t Flags = 0;
  std::int64_t SkippedWords = 0;
  std::uint64_t Checksum = 0;  // of the spans, the masks and the words' bytes
};

constexpr std::uint64_t Padded(std::uint64_t n) {
  return (n + 7) & ~std::uint64_t{7};
}

// A fast check of whole 64-bit words, Fletcher's way in four lanes: running
// sums and sums of sums, which see a changed, lost or moved word. It finds a
// damaged or half-written file; it does not guard against forgery.
std::uint64_t Checksum(const unsigned char* data, std::size_t bytes) {
  std::array<std::uint64_t, 4> sum = {};
  std::array<std::uint64_t, 4> sumOfSums = {};
  std::size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    for (std::size_t k = 0; k < 4; ++k) {
      std::uint64_t word;
      std::memcpy(&word, data + i + 8 * k, 8);
      sum[k] += word;
      sumOfSums[k] += sum[k];
    }
  }
  std::uint64_t hash = bytes * 0x9E3779B97F4A7C15ULL;
  for (; i < bytes; ++i) hash = (hash ^ data[i]) * 0x100000001B3ULL;
  for (std::size_t k = 0; k < 4; ++k) {
    hash = std::rotl(hash ^ sum[k], 31) * 0x9E3779B97F4A7C15ULL;
    hash = std::rotl(hash ^ sumOfSums[k], 27) * 0x9E3779B97F4A7C15ULL;
  }
  return hash;
}

}  // namespace

std::optional<DictionaryKey> KeyOf(const std::string& path) {
  std::error_code error;
  DictionaryKey key;
  key.Path = fs::absolute(path, error).lexically_normal().string();
  if (error) return std::nullopt;
  key.Size = fs::file_size(path, error);
  if (error) return std::nullopt;
  key.Modified = static_cast<std::int64_t>(fs::last_write_time(path, error).time_since_epoch().count());
  if (error) return std::nullopt;
  // A file rewritten within the clock's resolution keeps its time: its first
  // and last bytes tell most such changes apart.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return std::nullopt;
  std::string bytes(kKeyBlock, '\0');
  std::size_t got = std::fread(bytes.data(), 1, kKeyBlock, file.get());
  std::uint64_t hash = Checksum(reinterpret_cast<const unsigned char*>(bytes.data()), got);
  if (key.Size > kKeyBlock) {
    if (std::fseek(file.get(), -static_cast<long>(kKeyBlock), SEEK_END) != 0) return std::nullopt;
    got = std::fread(bytes.data(), 1, kKeyBlock, file.get());
    hash ^= std::rotl(Checksum(reinterpret_cast<const unsigned char*>(bytes.data()), got), 1);
  }
  if (std::ferror(file.get())) return std::nullopt;
  key.ContentHash = hash;
  return key;
}

bool Unchanged(const std::string& path, const DictionaryKey& key) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error || size != key.Size) return false;
  const auto modified = fs::last_write_time(path, error);
  return !error && static_cast<std::int64_t>(modified.time_since_epoch().count()) == key.Modified;
}

bool MakeCacheFolder(const std::string& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  return !error && fs::is_directory(folder, error);
}

#ifndef _WIN32

namespace {

std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t hash = 0xCBF29CE484222325ULL) {
  for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
  return hash;
}

std::string CacheFile(const std::string& folder, const DictionaryKey& key) {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.kld", static_cast<unsigned long long>(Fnv1a(key.Path)));
  return (fs::path(folder) / name).string();
}

}  // namespace

bool LoadPrepared(const std::string& folder, const DictionaryKey& key, WordStore& words,
                  TextReading& reading) {
  const std::string name = CacheFile(folder, key);
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uint64_t>(status.st_size) < sizeof(Header)) {
    ::close(fd);
    return false;
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  // The whole file is read at once (checksum, spans, selection): its pages are
  // mapped up front rather than one fault at a time.
#ifdef MAP_POPULATE
  constexpr int kFlags = MAP_PRIVATE | MAP_POPULATE;
#else
  constexpr int kFlags = MAP_PRIVATE;
#endif
  void* address = ::mmap(nullptr, size, PROT_READ, kFlags, fd, 0);
  ::close(fd);
  if (address == MAP_FAILED) return false;
  std::shared_ptr<const void> mapping(address,
                                      [size](const void* p) { ::munmap(const_cast<void*>(p), size); });
  const auto* bytes = static_cast<const unsigned char*>(address);

  Header header;
  std::memcpy(&header, bytes, sizeof header);
  if (header.Magic != kMagic || header.Layout != kLayout || header.SourceSize != key.Size ||
      header.SourceModified != key.Modified || header.SourceHash != key.ContentHash ||
      header.PathLength != key.Path.size() || header.WordCount > static_cast<std::uint64_t>(INT32_MAX)) {
    return false;
  }
  // Every part's size is checked against the file's before it is used, so a
  // truncated or overwritten file cannot lead a read out of the mapping.
  const std::uint64_t available = size - sizeof(Header);
  const std::uint64_t pathBytes = Padded(header.PathLength);
  if (header.PathLength > available || pathBytes > available) return false;
  const std::uint64_t afterPath = available - pathBytes;
  if (header.WordCount > afterPath / 16) return false;
  const std::uint64_t spanBytes = header.WordCount * 8;
  const std::uint64_t maskBytes = Padded(header.WordCount * 4);
  const std::uint64_t wordBytes = Padded(header.WordBytes);
  if (afterPath < spanBytes + maskBytes + WordStore::kSlack || header.WordBytes > afterPath ||
      wordBytes != afterPath - spanBytes - maskBytes - WordStore::kSlack) {
    return false;
  }
  const unsigned char* path = bytes + sizeof(Header);
  if (std::memcmp(path, key.Path.data(), key.Path.size()) != 0) return false;
  const unsigned char* payload = path + pathBytes;
  if (Checksum(payload, static_cast<std::size_t>(spanBytes + maskBytes + wordBytes)) != header.Checksum) {
    return false;
  }
  const auto* spans =
      reinterpret_cast<const std::uint64_t*>(payload);  // 8-byte aligned: page, header and path are
  for (std::uint64_t i = 0; i < header.WordCount; ++i) {
    const std::uint64_t begin = spans[i] >> 8;
    const std::uint64_t length = spans[i] & 0xFF;
    if (length == 0 || length > kMaxWordLength || begin > header.WordBytes ||
        length > header.WordBytes - begin) {
      return false;
    }
  }
  words.View(std::move(mapping), reinterpret_cast<const char*>(payload + spanBytes + maskBytes), spans,
             reinterpret_cast<const std::uint32_t*>(payload + spanBytes),
             static_cast<std::size_t>(header.WordCount));
  reading = TextReading{};
  reading.Utf8 = (header.Flags & kUtf8) != 0;
  reading.LfLineEnds = (header.Flags & kLfLineEnds) != 0;
  reading.SkippedWords = header.SkippedWords;
  return true;
}

void SavePrepared(const std::string& folder, const DictionaryKey& key, const WordStore& words,
                  const TextReading& reading) {
  try {
    std::error_code error;
    // The spans, the masks and the words packed together (without the line
    // ends the arena may hold), in one buffer that is written as it is.
    const auto count = static_cast<std::size_t>(words.Count());
    std::size_t wordBytes = 0;
    for (std::int32_t i = 0; i < words.Count(); ++i) wordBytes += words.At(i).size();
    const std::size_t spanBytes = count * 8;
    const std::size_t maskBytes = Padded(count * 4);
    const std::size_t payloadBytes = spanBytes + maskBytes + Padded(wordBytes);
    const auto payload = std::make_unique<unsigned char[]>(payloadBytes);  // zeros: the padding
    unsigned char* at = payload.get() + spanBytes + maskBytes;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view word = words.At(static_cast<std::int32_t>(i));
      const std::uint64_t span =
          (std::uint64_t{static_cast<std::size_t>(at - payload.get()) - spanBytes - maskBytes} << 8) |
          word.size();
      const std::uint32_t mask = LetterMask(word);
      std::memcpy(payload.get() + 8 * i, &span, 8);
      std::memcpy(payload.get() + spanBytes + 4 * i, &mask, 4);
      std::memcpy(at, word.data(), word.size());
      at += word.size();
    }
    Header header;
    header.SourceSize = key.Size;
    header.SourceModified = key.Modified;
    header.SourceHash = key.ContentHash;
    header.PathLength = key.Path.size();
    header.WordCount = count;
    header.WordBytes = wordBytes;
    header.Flags = (reading.Utf8 ? kUtf8 : 0) | (reading.LfLineEnds ? kLfLineEnds : 0);
    header.SkippedWords = reading.SkippedWords;
    header.Checksum = Checksum(payload.get(), payloadBytes);
    std::string path = key.Path;
    path.resize(Padded(path.size()), '\0');

    // Written beside the old one under a name of its own and then renamed
    // over it, so that a reader sees the old file or the new, whole.
    const std::string name = CacheFile(folder, key);
    const std::string temporary = name + "." + std::to_string(std::random_device{}()) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(::fdopen(fd, "wb"), &std::fclose);
    if (!file) {
      ::close(fd);
      fs::remove(temporary, error);
      return;
    }
    const std::string slack(WordStore::kSlack, '\0');
    bool ok = std::fwrite(&header, sizeof header, 1, file.get()) == 1;
    ok = ok && std::fwrite(path.data(), 1, path.size(), file.get()) == path.size();
    ok = ok && std::fwrite(payload.get(), 1, payloadBytes, file.get()) == payloadBytes;
    ok = ok && std::fwrite(slack.data(), 1, slack.size(), file.get()) == slack.size();
    ok = std::fclose(file.release()) == 0 && ok;
    if (ok) fs::rename(temporary, name, error);
    if (!ok || error) fs::remove(temporary, error);
  } catch (const std::exception&) {
    // Out of memory or the like: no prepared form this time.
  }
}

#else  // The cache maps files with the POSIX calls; on Windows the text is read each time.

bool LoadPrepared(const std::string&, const DictionaryKey&, WordStore&, TextReading&) {
  return false;
}

void SavePrepared(const std::string&, const DictionaryKey&, const WordStore&, const TextReading&) {}

#endif

}  // namespace kl
