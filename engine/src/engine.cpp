// The engine's public face: it opens the dictionary and hands its bytes to the
// reader (dictionary_reader), selects a run's candidates with the letter test,
// and passes them to the search.

#include "engine/engine.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "dictionary_reader.h"
#include "engine/letters.h"
#include "engine_impl.h"

namespace kl {
namespace {

// The dictionary file, read in blocks straight into the reader's buffer.
class FileSource final : public TextSource {
public:
  FileSource(std::FILE* file, std::size_t size) : file_(file), size_(size) {}
  std::size_t Read(char* into, std::size_t size, int& error) override {
    errno = 0;
    const std::size_t got = std::fread(into, 1, size, file_);
    if (got < size && std::ferror(file_)) {
      // The bytes of the failed block are not used.
      error = errno != 0 ? errno : EIO;
      return 0;
    }
    return got;
  }
  bool Rewind(int& error) override {
    errno = 0;
    if (std::fseek(file_, 0, SEEK_SET) != 0) {
      error = errno != 0 ? errno : EIO;
      return false;
    }
    std::clearerr(file_);
    return true;
  }
  std::size_t SizeHint() const override { return size_; }

private:
  std::FILE* file_;
  std::size_t size_;
};

class MemorySource final : public TextSource {
public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(char* into, std::size_t size, int&) override {
    const std::size_t got = std::min(size, bytes_.size() - at_);
    if (got > 0) std::memcpy(into, bytes_.data() + at_, got);
    at_ += got;
    return got;
  }
  bool Rewind(int&) override {
    at_ = 0;
    return true;
  }
  std::size_t SizeHint() const override { return bytes_.size(); }

private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

LoadResult ReadFailure(int error) {
  LoadResult result;
  result.Status = LoadStatus::ReadError;
  result.ErrorCode = error;
  result.ErrorText = std::strerror(error);
  return result;
}

LoadResult LoadWords(TextSource& source, WordStore& target) {
  // The words go to a store of their own and replace the list only when the
  // reading is over: if memory runs out on the way (std::bad_alloc), the
  // engine is left with no words, as after a load of an empty file.
  WordStore words;
  const TextReading reading = ReadWords(source, words);
  target = std::move(words);
  LoadResult result = reading.Error != 0 ? ReadFailure(reading.Error) : LoadResult{};
  result.Utf8 = reading.Utf8;
  result.LfLineEnds = reading.LfLineEnds;
  result.SkippedWords = reading.SkippedWords;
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
  const std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "rb"));
  if (file == nullptr) return ReadFailure(errno != 0 ? errno : EIO);
  // The blocks go straight into the reader's buffer, so the stream keeps none.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  // The size is a first guess only: the file may grow, and some files report none.
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  FileSource source(file.get(),
                    error ? 0 : static_cast<std::size_t>(std::min<std::uintmax_t>(size, SIZE_MAX)));
  return LoadWords(source, impl_->words);
}

LoadResult Engine::LoadDictionaryFromBytes(std::string_view bytes) {
  ReleaseWordList();
  ReleaseRunLists();
  MemorySource source(bytes);
  return LoadWords(source, impl_->words);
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
  LetterPool pool(sourceLetters);
  const WordStore& words = impl_->words;
  for (std::int32_t i = 0; i < words.Count(); ++i) {
    const std::string_view w = words.At(i);
    const auto length = static_cast<std::int64_t>(w.size());
    // The length limits and the letter test are independent; the cheap one first.
    if (length < minWordLength || length > maxWordLength) continue;
    if (pool.Fits(w)) impl_->candidates.Append(w);
  }
  return CandidateCount();
}

std::int32_t Engine::CandidateCount() const {
  return impl_->candidates.Count();
}

std::string_view Engine::CandidateWord(std::int32_t index) const {
  return impl_->candidates.At(index);
}

std::int32_t Engine::Search(const SearchLimits& limits, SearchSink& sink) {
  return RunSearch(impl_->candidates, impl_->sourceLetters, limits, sink, impl_->searchMemory);
}

void Engine::SetSearchMemory(std::size_t entries) {
  impl_->searchMemory = entries;
}

void Engine::ReleaseRunLists() {
  impl_->candidates.Clear();
}

}  // namespace kl
