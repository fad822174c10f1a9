#include "engine/engine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine_impl.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kl {
namespace {

constexpr std::size_t kMaxWordLength = 128;
constexpr char kCarriageReturn = 13;
constexpr char kLineFeed = 10;
constexpr char kEndOfFile = 26;  // Ctrl-Z: it and everything after it are never read

// Folds A–Z to a–z in place; every other byte stays.
inline char Fold(char c) {
  const auto b = static_cast<unsigned char>(c);
  return static_cast<char>(static_cast<unsigned char>(b - 'A') < 26u ? b + 32 : b);
}

// Splits the arena's bytes into words as they arrive. A carriage return ends
// a line and swallows a line feed that follows it directly; a bare line feed
// is an ordinary byte. The first Ctrl-Z ends the text. Lines of 1 to 128
// bytes are words. Bytes are folded and split soon after they are read,
// while they are still in the processor's cache.
class LineSplitter {
public:
  explicit LineSplitter(WordStore& store) : store_(store), count_(static_cast<std::size_t>(store.Count())) {}

  /// Takes the arena's bytes up to its size so far; false once a Ctrl-Z has
  /// ended the text (nothing after it is to be read).
  bool Advance() {
    std::size_t size = store_.Size();
    if (const void* eof = std::memchr(store_.Data() + eofChecked_, kEndOfFile, size - eofChecked_)) {
      size = static_cast<std::size_t>(static_cast<const char*>(eof) - store_.Data());
      store_.SetSize(size);
      Split(size, true);
      ended_ = true;
      return false;
    }
    eofChecked_ = size;
    Split(size, false);
    return true;
  }

  /// The end of the text. `complete` is false when reading stopped on an
  /// error: the unfinished last line is then no word.
  void Finish(bool complete) {
    if (!ended_) {
      if (complete) {
        Split(store_.Size(), true);
      } else {
        // Every line whose end was read counts, up to the last carriage
        // return (a part split holds its last byte back, which may be one).
        std::size_t end = store_.Size();
        while (end > scanned_ && store_.Data()[end - 1] != kCarriageReturn) --end;
        if (end > scanned_) Split(end, true);
      }
    }
    // A file of mostly skipped lines would keep its bytes for nothing: when the
    // words, at most 128 bytes each, cannot fill half the arena, move them out.
    if (store_.Size() > (std::size_t{1} << 20) && count_ * (kMaxWordLength + 2) < store_.Size() / 2) {
      store_.Compact();
    }
  }

private:
  // Splits what lies before `size`; with `last`, the text ends there and its
  // last line (which needs no line end) counts.
  void Split(std::size_t size, bool last) {
    char* data = store_.Data();
    if (last) {
      // (Within the arena's slack.) The byte after a final CR can be read.
      data[size] = 0;
      data[size + 1] = 0;
    }
    // Each word takes two bytes or more with its line end; the one open
    // when the part begins may have begun before it.
    store_.SetCount(count_);
    store_.ReserveWords(count_ + (size - scanned_) / 2 + 2);
    std::uint64_t* spans = store_.Spans();
    std::size_t i = scanned_;
    std::size_t start = start_;
    std::size_t count = count_;
    // A line end: the span is always written, and kept when its length is 1
    // to 128, which saves a branch per line.
    const auto lineEnd = [&](std::size_t at, std::size_t next) {
      const std::size_t length = at - start;
      spans[count] = (std::uint64_t{start} << 8) | (length & 0xFF);
      count += length - 1 < kMaxWordLength ? 1 : 0;
      start = next;
    };
#if defined(__SSE2__)
    // 64 bytes at a time: fold them and find their carriage returns. The byte
    // after the block must be there too (the sentinel, at the end).
    const __m128i cr = _mm_set1_epi8(kCarriageReturn);
    const __m128i lf = _mm_set1_epi8(kLineFeed);
    const __m128i below = _mm_set1_epi8('A' - 1);
    const __m128i above = _mm_set1_epi8('Z' + 1);
    const __m128i bit = _mm_set1_epi8(0x20);
    for (; i + 64 < size || (last && i + 64 == size); i += 64) {
      std::uint64_t mask = 0;
      std::uint64_t lineFeeds = 0;
      for (int part = 0; part < 4; ++part) {
        auto* at = reinterpret_cast<__m128i*>(data + i + 16 * static_cast<std::size_t>(part));
        __m128i v = _mm_loadu_si128(at);
        // Signed compares: bytes from 128 up are negative and never in A–Z.
        const __m128i capital = _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above));
        v = _mm_add_epi8(v, _mm_and_si128(capital, bit));
        _mm_storeu_si128(at, v);
        mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr))))
                << (16 * part);
        lineFeeds |=
            static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))))
            << (16 * part);
      }
      // Bit b: the byte after position b is a line feed.
      const std::uint64_t feedAfter = (lineFeeds >> 1) | (std::uint64_t{data[i + 64] == kLineFeed} << 63);
      while (mask != 0) {
        // The next line's start comes from the masks, not from the line
        // before, so that lines do not wait on each other.
        const auto b = static_cast<unsigned>(std::countr_zero(mask));
        lineEnd(i + b, i + b + 1 + ((feedAfter >> b) & 1));
        mask &= mask - 1;
      }
    }
#endif
    // The rest one byte at a time; before the end, the last byte waits for
    // the next one, which may be the line feed of its line end.
    const std::size_t end = last ? size : (size == 0 ? 0 : size - 1);
    for (; i < end; ++i) {
      data[i] = Fold(data[i]);
      if (data[i] == kCarriageReturn) lineEnd(i, i + 1 + (data[i + 1] == kLineFeed ? 1 : 0));
    }
    // A line end's line feed may have been the byte just past the part split.
    i = std::max(i, std::min(start, size));
    if (last && start < size) lineEnd(size, size);
    scanned_ = i;
    start_ = start;
    count_ = count;
    store_.SetCount(count);
  }

  WordStore& store_;
  std::size_t count_;
  std::size_t scanned_ = 0;     // bytes folded and searched for line ends
  std::size_t start_ = 0;       // where the line now open begins
  std::size_t eofChecked_ = 0;  // bytes searched for a Ctrl-Z
  bool ended_ = false;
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
  // Only a regular file is a dictionary: a folder counts as none, and so does
  // a pipe or a device, which could keep the start waiting for ever.
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::status(path, error)) || error) {
    LoadResult result;
    result.Status = LoadStatus::NotFound;
    return result;
  }
  // Binary mode: bytes are bytes, with no translation of CR LF or Ctrl-Z.
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return ReadFailure(errno != 0 ? errno : EIO);
  // The blocks go straight into the word arena, so the stream keeps no buffer.
  std::setvbuf(file, nullptr, _IONBF, 0);
  // The whole file in one pass, into the arena the words will live in. The
  // size is a first guess only: the file may grow, and some files report none.
  WordStore& store = impl_->words;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  const std::size_t expected = error ? 0 : static_cast<std::size_t>(size);
  store.Reserve(expected + 1);
  LoadResult result;
  bool complete = true;
  // Dictionary lines average well over eight bytes with their line ends, so
  // the word list seldom has to move while it fills; when it must, it doubles.
  store.ReserveWords(expected / 8 + 16);
  LineSplitter splitter(store);
  // Blocks that stay in the processor's cache between the read and the split.
  constexpr std::size_t kBlock = std::size_t{1} << 18;
  for (;;) {
    if (store.Size() == store.Capacity()) store.Reserve(store.Capacity() * 2);
    const std::size_t want = std::min(kBlock, store.Capacity() - store.Size());
    errno = 0;
    const std::size_t got = std::fread(store.Data() + store.Size(), 1, want, file);
    if (got < want && std::ferror(file)) {
      // Words split before the failure stay; the bytes of the failed block do not.
      result = ReadFailure(errno != 0 ? errno : EIO);
      complete = false;
      break;
    }
    if (got == 0) break;
    store.SetSize(store.Size() + got);
    if (!splitter.Advance()) break;
  }
  std::fclose(file);
  splitter.Finish(complete);
  return result;
}

void Engine::LoadDictionaryFromBytes(std::string_view bytes) {
  ReleaseWordList();
  ReleaseRunLists();
  WordStore& store = impl_->words;
  store.Reserve(bytes.size());
  if (!bytes.empty()) std::memcpy(store.Data(), bytes.data(), bytes.size());
  store.SetSize(bytes.size());
  LineSplitter splitter(store);
  splitter.Advance();
  splitter.Finish(true);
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

std::int64_t Engine::Search(const SearchLimits& limits, SearchSink& sink) {
  return RunSearch(impl_->candidates, impl_->sourceLetters, limits, sink, impl_->searchMemory);
}

void Engine::SetSearchMemory(std::size_t entries) {
  impl_->searchMemory = entries;
}

void Engine::ReleaseRunLists() {
  impl_->candidates.Clear();
  impl_->candidateNumbers.clear();
  impl_->candidateNumbers.shrink_to_fit();
}

}  // namespace kl
