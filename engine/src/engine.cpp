// The engine's public face: it opens the dictionary and maps its prepared form
// from the cache (dictionary_cache) or hands its bytes to the reader
// (dictionary_reader), puts a second list's new words after it (word_union),
// selects a run's candidates with the letter test, and passes them to the
// search.

#include "engine/engine.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

#include "dictionary_cache.h"
#include "dictionary_reader.h"
#include "engine/letters.h"
#include "engine_impl.h"
#include "word_union.h"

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

// Dictionaries smaller than this are read each time.
constexpr std::uintmax_t kLeastCached = std::uintmax_t{1} << 18;

LoadResult ResultOf(const TextReading& reading) {
  LoadResult result = reading.Error != 0 ? ReadFailure(reading.Error) : LoadResult{};
  result.Utf8 = reading.Utf8;
  result.LfLineEnds = reading.LfLineEnds;
  result.SkippedWords = reading.SkippedWords;
  return result;
}

LoadResult LoadWords(TextSource& source, WordStore& target) {
  // The words go to a store of their own and replace the list only when the
  // reading is over: if memory runs out on the way (std::bad_alloc), the
  // engine is left with no words, as after a load of an empty file.
  WordStore words;
  const TextReading reading = ReadWords(source, words);
  target = std::move(words);
  return ResultOf(reading);
}

}  // namespace

Engine::Engine() : impl_(std::make_unique<Impl>()) {}
Engine::~Engine() = default;

LoadResult Engine::LoadDictionary(const std::string& path) {
  return LoadDictionary(path, std::string());
}

LoadResult Engine::LoadDictionary(const std::string& path, const std::string& cacheFolder) {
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
  // The blocks go straight into the word arena, so the stream keeps none.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  // The size is a first guess only: the file may grow, and some files report none.
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  const bool known = !error;
  // Small files are read faster than a prepared form is checked.
  std::optional<DictionaryKey> key;
  if (!cacheFolder.empty() && known && size >= kLeastCached && MakeCacheFolder(cacheFolder))
    key = KeyOf(path);
  if (key) {
    WordStore words;
    TextReading reading;
    if (LoadPrepared(cacheFolder, *key, words, reading)) {
      impl_->words = std::move(words);
      LoadResult result = ResultOf(reading);
      result.FromCache = true;
      return result;
    }
  }
  FileSource source(file.get(),
                    known ? static_cast<std::size_t>(std::min<std::uintmax_t>(size, SIZE_MAX)) : 0);
  const LoadResult result = LoadWords(source, impl_->words);
  // Saved only when the file did not change while it was read.
  if (key && result.Status == LoadStatus::Ok && Unchanged(path, *key)) {
    TextReading reading;
    reading.Utf8 = result.Utf8;
    reading.LfLineEnds = result.LfLineEnds;
    reading.SkippedWords = result.SkippedWords;
    SavePrepared(cacheFolder, *key, impl_->words, reading);
  }
  return result;
}

LoadResult Engine::LoadDictionaryFromBytes(std::string_view bytes) {
  ReleaseWordList();
  ReleaseRunLists();
  MemorySource source(bytes);
  return LoadWords(source, impl_->words);
}

LoadResult Engine::AppendDictionary(const std::string& path) {
  // The list is read by the dictionary's own loader, into an engine of its own.
  Engine list;
  const LoadResult result = list.LoadDictionary(path);
  AppendWordsOf(list);
  return result;
}

LoadResult Engine::AppendDictionaryFromBytes(std::string_view bytes) {
  Engine list;
  const LoadResult result = list.LoadDictionaryFromBytes(bytes);
  AppendWordsOf(list);
  return result;
}

void Engine::AppendWordsOf(const Engine& list) {
  ReleaseRunLists();
  WordStore& appended = impl_->appended;
  const std::size_t size = appended.Size();
  const std::int32_t count = appended.Count();
  try {
    AppendNewWords(impl_->words, list.impl_->words, appended);
  } catch (const std::bad_alloc&) {
    // What this call appended goes; the store's room stays as it is.
    appended.SetEnd(size, static_cast<std::size_t>(count));
    throw;
  }
}

std::int32_t Engine::WordCount() const {
  return impl_->words.Count() + impl_->appended.Count();
}

void Engine::ReleaseWordList() {
  impl_->words.Clear();
  impl_->appended.Clear();
}

std::string_view Engine::Word(std::int32_t index) const {
  const std::int32_t first = impl_->words.Count();
  return index < first ? impl_->words.At(index) : impl_->appended.At(index - first);
}

std::int32_t Engine::SelectCandidates(std::string_view sourceLetters, std::int32_t minWordLength,
                                      std::int32_t maxWordLength) {
  ReleaseRunLists();
  impl_->sourceLetters.assign(sourceLetters);
  LetterPool pool(sourceLetters);
  const WordStore& words = impl_->words;
  // With the letter masks of a prepared dictionary, most words are passed over
  // without reading them.
  const std::uint32_t* masks = words.Masks();
  const std::uint32_t outside = ~pool.Mask();
  const std::int32_t count = words.Count();
  WordStore& candidates = impl_->candidates;
  const auto select = [&](std::string_view w) {
    const auto length = static_cast<std::int64_t>(w.size());
    // The length limits and the letter test are independent; the cheap one first.
    if (length < minWordLength || length > maxWordLength) return;
    if (pool.Fits(w)) candidates.Append(w);
  };
  if (masks != nullptr) {
    for (std::int32_t i = 0; i < count; ++i) {
      if ((masks[i] & outside) == 0) select(words.At(i));
    }
  } else {
    for (std::int32_t i = 0; i < count; ++i) select(words.At(i));
  }
  // The appended lists' words come after the dictionary's, as in Word().
  for (std::int32_t i = 0; i < impl_->appended.Count(); ++i) select(impl_->appended.At(i));
  return CandidateCount();
}

std::int32_t Engine::CandidateCount() const {
  return impl_->candidates.Count();
}

std::string_view Engine::CandidateWord(std::int32_t index) const {
  return impl_->candidates.At(index);
}

std::int64_t Engine::Search(const SearchLimits& limits, SearchSink& sink) {
  return RunSearch(impl_->candidates, impl_->sourceLetters, limits, sink, impl_->searchMemory);
}

AnagramTotal Engine::CountAll(const SearchLimits& limits) {
  return RunCount(impl_->candidates, impl_->sourceLetters, limits, impl_->searchMemory);
}

void Engine::SetSearchMemory(std::size_t entries) {
  impl_->searchMemory = entries;
}

void Engine::ReleaseRunLists() {
  impl_->candidates.Clear();
}

}  // namespace kl
