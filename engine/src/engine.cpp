#include "engine/engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "engine_impl.h"

namespace kl {
namespace {

constexpr std::size_t kMaxWordLength = 128;
constexpr char kCarriageReturn = 13;
constexpr char kLineFeed = 10;
constexpr char kEndOfFile = 26;  // Ctrl-Z: it and everything after it are never read

// Splits dictionary bytes into words as they arrive, block by block. A carriage
// return ends a line and swallows a line feed that follows it directly; a bare
// line feed is an ordinary byte. Only A–Z fold. Lines of 1 to 128 bytes are kept.
class DictionaryParser {
public:
  explicit DictionaryParser(WordStore& store) : store_(store) {}

  /// Feeds the next block; false once the end-of-file byte has been met.
  bool Feed(const char* data, std::size_t size) {
    const char* p = data;
    const char* end = data + size;
    if (p != end && afterCarriageReturn_) {
      afterCarriageReturn_ = false;
      if (*p == kLineFeed) ++p;
    }
    while (p != end) {
      const auto* cr =
          static_cast<const char*>(std::memchr(p, kCarriageReturn, static_cast<std::size_t>(end - p)));
      const char* segmentEnd = cr ? cr : end;
      const auto* eof =
          static_cast<const char*>(std::memchr(p, kEndOfFile, static_cast<std::size_t>(segmentEnd - p)));
      if (eof) {
        AddBytes(p, eof);
        EndLine();
        return false;
      }
      AddBytes(p, segmentEnd);
      if (!cr) return true;
      EndLine();
      p = cr + 1;
      if (p == end) {
        afterCarriageReturn_ = true;
      } else if (*p == kLineFeed) {
        ++p;
      }
    }
    return true;
  }

  /// The physical end of the file: the last line needs no line end.
  void Finish() { EndLine(); }
  /// A read failed: the unfinished line is not a word.
  void Abandon() {
    store_.DropOpen();
    lineLength_ = 0;
  }

private:
  void AddBytes(const char* from, const char* to) {
    const auto n = static_cast<std::size_t>(to - from);
    const std::size_t before = lineLength_;
    lineLength_ += n;
    if (before >= kMaxWordLength + 1) return;  // already too long: it will be skipped
    const std::size_t keep = std::min(n, kMaxWordLength + 1 - before);
    std::string& arena = store_.Arena();
    const std::size_t at = arena.size();
    arena.resize(at + keep);
    char* out = arena.data() + at;
    for (std::size_t i = 0; i < keep; ++i) {
      const auto b = static_cast<unsigned char>(from[i]);
      out[i] = static_cast<char>(b + (static_cast<unsigned char>(b - 'A') < 26u ? 32 : 0));
    }
  }
  void EndLine() {
    if (lineLength_ >= 1 && lineLength_ <= kMaxWordLength) {
      store_.CloseWord();
    } else {
      store_.DropOpen();
    }
    lineLength_ = 0;
  }

  WordStore& store_;
  std::size_t lineLength_ = 0;
  bool afterCarriageReturn_ = false;
};

LoadResult ReadFailure(int error) {
  LoadResult result;
  result.Status = LoadStatus::ReadError;
  result.ErrorCode = error;
  result.ErrorText = std::strerror(error);
  return result;
}

}  // namespace

Engine::Engine() : impl_(std::make_unique<Impl>()) {}
Engine::~Engine() = default;

LoadResult Engine::LoadDictionary(const std::string& path) {
  ReleaseWordList();
  ReleaseRunLists();
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
    LoadResult result;
    result.Status = LoadStatus::NotFound;
    return result;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ReadFailure(errno);
  if (S_ISREG(info.st_mode) && info.st_size > 0) {
    // Words take at most the file's bytes; a typical word is about ten bytes.
    const auto size = static_cast<std::size_t>(info.st_size);
    impl_->words.Reserve(size, size / 8 + 16);
  }
  DictionaryParser parser(impl_->words);
  std::vector<char> block(1 << 20);
  LoadResult result;
  for (;;) {
    const ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      result = ReadFailure(errno);
      parser.Abandon();
      break;
    }
    if (got == 0) {
      parser.Finish();
      break;
    }
    if (!parser.Feed(block.data(), static_cast<std::size_t>(got))) break;
  }
  ::close(fd);
  return result;
}

void Engine::LoadDictionaryFromBytes(std::string_view bytes) {
  ReleaseWordList();
  ReleaseRunLists();
  impl_->words.Reserve(bytes.size(), bytes.size() / 8 + 16);
  DictionaryParser parser(impl_->words);
  if (parser.Feed(bytes.data(), bytes.size())) parser.Finish();
}

std::int32_t Engine::WordCount() const {
  return impl_->words.Count();
}

void Engine::ReleaseWordList() {
  impl_->words.Clear();
}

std::string_view Engine::Word(std::int32_t index) const {
  return impl_->words.At(index);
}

std::int32_t Engine::SelectCandidates(std::string_view sourceLetters, std::int32_t minWordLength,
                                      std::int32_t maxWordLength) {
  ReleaseRunLists();
  impl_->sourceLetters.assign(sourceLetters);
  std::array<std::int64_t, 256> counts{};
  for (char c : sourceLetters) ++counts[static_cast<unsigned char>(c)];
  const auto sourceLength = static_cast<std::int64_t>(sourceLetters.size());
  const WordStore& words = impl_->words;
  for (std::int32_t i = 0; i < words.Count(); ++i) {
    const std::string_view w = words.At(i);
    const auto length = static_cast<std::int64_t>(w.size());
    // The length limits and the letter test are independent; the cheap one first.
    if (length < minWordLength || length > maxWordLength || length > sourceLength) continue;
    std::size_t k = 0;
    for (; k < w.size(); ++k) {
      if (--counts[static_cast<unsigned char>(w[k])] < 0) break;
    }
    const bool fits = k == w.size();
    for (std::size_t r = 0; r < k + (fits ? 0 : 1); ++r) ++counts[static_cast<unsigned char>(w[r])];
    if (fits) {
      impl_->candidates.Append(w);
      impl_->candidateNumbers.push_back(i + 1);
    }
  }
  return CandidateCount();
}

std::int32_t Engine::CandidateCount() const {
  return impl_->candidates.Count();
}

std::string_view Engine::CandidateWord(std::int32_t index) const {
  return impl_->candidates.At(index);
}

std::int32_t Engine::CandidateNumber(std::int32_t index) const {
  return impl_->candidateNumbers[static_cast<std::size_t>(index)];
}

std::string_view Engine::SourceLetters() const {
  return impl_->sourceLetters;
}

std::int32_t Engine::Search(const SearchLimits& limits, SearchSink& sink) {
  return RunSearch(impl_->candidates, impl_->sourceLetters, limits, sink);
}

void Engine::ReleaseRunLists() {
  impl_->candidates.Clear();
  impl_->candidateNumbers.clear();
  impl_->candidateNumbers.shrink_to_fit();
}

}  // namespace kl
