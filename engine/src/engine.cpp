// The engine's public face: it opens the dictionary and maps its prepared form
// from the cache (dictionary_cache) or hands its bytes to the reader
// (dictionary_reader), puts a second list's new words after it (word_union),
// selects a run's candidates with the letter test, and passes them to the
// search.

#include "engine/engine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "compounds.h"
#include "dictionary_cache.h"
#include "dictionary_reader.h"
#include "engine/input_file.h"
#include "engine/letters.h"
#include "engine_impl.h"
#include "search/count.h"
#include "search/search.h"
#include "word_union.h"

namespace kl {
namespace {

// The dictionary file, read in blocks straight into the reader's buffer;
// with a checksum, the bytes read are fed to it for the dictionary's key (a
// rewind starts it again).
class FileSource final : public TextSource {
public:
  FileSource(InputFile& file, ContentChecksum* checksum) : file_(file), checksum_(checksum) {}
  std::size_t Read(char* into, std::size_t size, int& error) override {
    const std::size_t got = file_.Read(into, size, error);
    if (checksum_ != nullptr && error == 0) checksum_->Feed(into, got);
    return got;
  }
  bool Rewind(int& error) override {
    if (checksum_ != nullptr) *checksum_ = ContentChecksum{};
    return file_.Rewind(error);
  }
  std::size_t SizeHint() const override {
    return static_cast<std::size_t>(std::min<std::uint64_t>(file_.Size(), SIZE_MAX));
  }

private:
  InputFile& file_;
  ContentChecksum* checksum_;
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

LoadResult ReadFailure(int error) {
  LoadResult result;
  result.Status = LoadStatus::ReadError;
  result.ErrorCode = error;
  result.ErrorText = std::strerror(error);
  return result;
}

// Dictionaries smaller than this are read each time: opening a prepared form
// costs about as much as reading 64 KiB of text.
constexpr std::uintmax_t kLeastCached = std::uintmax_t{1} << 16;

LoadResult ResultOf(const WordsRead& read) {
  LoadResult result = read.Error != 0 ? ReadFailure(read.Error) : LoadResult{};
  result.Reading = read.Reading;
  return result;
}

LoadResult LoadWords(TextSource& source, WordStore& target) {
  // The words go to a store of their own and replace the list only when the
  // reading is over: if memory runs out on the way (std::bad_alloc), the
  // engine is left with no words, as after a load of an empty file.
  WordStore words;
  const WordsRead read = ReadWords(source, words);
  target = std::move(words);
  return ResultOf(read);
}

// Reads the text of `file` (at `path`) into `words` and, when there is a
// cache folder and the file is large enough, writes its prepared form there
// for the next start, keyed by the bytes just read.
LoadResult ReadText(InputFile& file, const std::string& path, const std::string& cacheFolder,
                    WordStore& words) {
  int error = 0;
  if (!file.Rewind(error)) return ReadFailure(error);
  const bool caching = !cacheFolder.empty() && file.Size() >= kLeastCached;
  ContentChecksum checksum;
  FileSource source(file, caching ? &checksum : nullptr);
  const LoadResult result = LoadWords(source, words);
  if (!caching || result.Status != LoadStatus::Ok) return result;
  // The reader stops at a Ctrl-Z: the key covers the bytes after it too.
  std::vector<char> block(std::size_t{1} << 16);
  for (std::size_t got; (got = source.Read(block.data(), block.size(), error)) > 0 && error == 0;) {
  }
  // Saved only when the file did not change while it was read.
  const auto key = error == 0 ? KeyAfterReading(path, file, checksum) : std::nullopt;
  if (key && MakeCacheFolder(cacheFolder)) SavePrepared(cacheFolder, *key, words, result.Reading);
  return result;
}

// Opens the dictionary at `path` and reads its text into `words` (caching
// as ReadText does).
LoadResult ReadText(const std::string& path, const std::string& cacheFolder, WordStore& words) {
  InputFile file = InputFile::Open(path);
  if (!file.IsOpen()) return ReadFailure(file.Error() != 0 ? file.Error() : EIO);
  return ReadText(file, path, cacheFolder, words);
}

// A part of the prepared form was found damaged: the words come from the text
// from now on, and the prepared form is written anew.
void ReadTextInstead(std::unique_ptr<PreparedDictionary>& prepared, WordStore& words, const std::string& path,
                     const std::string& cacheFolder) {
  prepared.reset();
  words.Clear();
  ReadText(path, cacheFolder, words);
}

// The words in dictionary order, unpacked from the prepared form when they
// are wanted one by one (Word).
void Unpack(std::unique_ptr<PreparedDictionary>& prepared, WordStore& words, const std::string& path,
            const std::string& cacheFolder) {
  if (!prepared) return;
  WordStore unpacked;
  if (prepared->Unpack(unpacked)) {
    prepared.reset();
    words = std::move(unpacked);
  } else {
    ReadTextInstead(prepared, words, path, cacheFolder);
  }
}

// The words of `words` that fit `pool` with a length in the limits, in order.
void SelectFrom(const WordStore& words, LetterPool& pool, std::int32_t minWordLength,
                std::int32_t maxWordLength, WordStore& candidates) {
  for (std::int32_t i = 0; i < words.Count(); ++i) {
    const std::string_view w = words.At(i);
    const auto length = static_cast<std::int64_t>(w.size());
    // The length limits and the letter test are independent; the cheap one first.
    if (length < minWordLength || length > maxWordLength) continue;
    if (pool.Fits(w)) candidates.Append(w);
  }
}

// Sorts words by their place in the dictionary (below `count`), by digits of
// 11 bits when there are many: two passes for two million words.
void SortByPosition(std::vector<PreparedWord>& words, std::int32_t count) {
  constexpr std::size_t kFewWords = 4096;
  if (words.size() <= kFewWords) {
    std::sort(words.begin(), words.end(),
              [](const PreparedWord& a, const PreparedWord& b) { return a.Position < b.Position; });
    return;
  }
  const auto bits = static_cast<unsigned>(std::bit_width(static_cast<std::uint32_t>(count)));
  std::vector<PreparedWord> other(words.size());
  for (unsigned shift = 0; shift < bits; shift += 11) {
    std::array<std::size_t, 2049> starts{};
    for (const PreparedWord& w : words) ++starts[((w.Position >> shift) & 2047) + 1];
    for (std::size_t d = 1; d < starts.size(); ++d) starts[d] += starts[d - 1];
    for (const PreparedWord& w : words) other[starts[(w.Position >> shift) & 2047]++] = w;
    words.swap(other);
  }
}

}  // namespace

LinesTaken SearchSink::OnAnagrams(std::int64_t firstResult, std::string_view bytes,
                                  std::span<const std::uint32_t> ends) {
  std::uint32_t begin = 0;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    const bool goOn =
        OnAnagram(firstResult + static_cast<std::int64_t>(i), bytes.substr(begin, ends[i] - begin));
    begin = ends[i];
    if (!goOn) return {i + 1, false};
  }
  return {ends.size(), true};
}

bool SearchSink::OnAnagramWords(std::int64_t, std::span<const std::int32_t>) {
  return true;
}

LinesTaken SearchSink::OnAnagramsWords(std::int64_t firstResult, std::span<const std::int32_t> words,
                                       std::span<const std::uint32_t> ends) {
  std::uint32_t begin = 0;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    const bool goOn =
        OnAnagramWords(firstResult + static_cast<std::int64_t>(i), words.subspan(begin, ends[i] - begin));
    begin = ends[i];
    if (!goOn) return {i + 1, false};
  }
  return {ends.size(), true};
}

Engine::Impl::Impl() = default;
Engine::Impl::~Impl() = default;

Engine::Engine() : impl_(std::make_unique<Impl>()) {}
Engine::~Engine() = default;

LoadResult Engine::LoadDictionary(const std::string& path) {
  return LoadDictionary(path, std::string());
}

LoadResult Engine::LoadDictionary(const std::string& path, const std::string& cacheFolder) {
  ReleaseWordList();
  ReleaseRunLists();
  // Only a regular file is a dictionary: a folder counts as none, and so does
  // a pipe or a device, which could keep the start waiting for ever. The file
  // checked is the file read.
  InputFile file = InputFile::Open(path);
  switch (file.Problem()) {
    case InputProblem::None:
      break;
    case InputProblem::Unreadable:
      return ReadFailure(file.Error() != 0 ? file.Error() : EIO);
    default: {
      LoadResult result;
      result.Status = LoadStatus::NotFound;
      result.NotAFile = file.Problem() != InputProblem::Missing;
      return result;
    }
  }
  impl_->dictionaryPath = path;
  impl_->cacheFolder = cacheFolder;
  // Small files are read faster than a prepared form is opened.
  if (!cacheFolder.empty() && file.Size() >= kLeastCached) {
    TextReading reading;
    if (auto prepared = PreparedDictionary::Open(cacheFolder, path, file, reading)) {
      impl_->prepared = std::move(prepared);
      LoadResult result;
      result.Reading = reading;
      result.FromCache = true;
      return result;
    }
  }
  return ReadText(file, path, cacheFolder, impl_->words);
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
    if (!AppendNewWords(impl_->words, impl_->prepared.get(), DictionaryCount(), list.impl_->words,
                        appended)) {
      // A damaged part of the prepared form: the text instead, and again.
      ReadTextInstead(impl_->prepared, impl_->words, impl_->dictionaryPath, impl_->cacheFolder);
      AppendNewWords(impl_->words, nullptr, DictionaryCount(), list.impl_->words, appended);
    }
  } catch (const std::bad_alloc&) {
    // What this call appended goes; the store's room stays as it is.
    appended.SetEnd(size, static_cast<std::size_t>(count));
    throw;
  }
}

std::int32_t Engine::WordCount() const {
  return DictionaryCount() + impl_->appended.Count();
}

void Engine::ReleaseWordList() {
  impl_->prepared.reset();
  impl_->words.Clear();
  impl_->appended.Clear();
}

std::string_view Engine::Word(std::int32_t index) const {
  const std::int32_t first = DictionaryCount();
  if (index >= first) return impl_->appended.At(index - first);
  Unpack(impl_->prepared, impl_->words, impl_->dictionaryPath, impl_->cacheFolder);
  return impl_->words.At(index);
}

// The words of the list (the dictionary's, then the appended lists') that fit
// `pool` with a length in the limits, in order, appended to `into` (over the
// engine's state, which only the engine names).
template <class Impl>
void SelectWords(Impl& impl, LetterPool& pool, std::int32_t minWordLength, std::int32_t maxWordLength,
                 WordStore& into) {
  if (impl.prepared) {
    // Only the groups of words whose letters are all in the pool are read;
    // the chosen words are put back in dictionary order.
    std::vector<PreparedWord> chosen;
    GroupBytes bytes;
    chosen.reserve(1024);
    if (impl.prepared->Select(pool, minWordLength, maxWordLength, chosen, bytes)) {
      SortByPosition(chosen, impl.prepared->Count());
      std::size_t size = 0;
      for (const PreparedWord& w : chosen) size += w.Length;
      into.Reserve(into.Size() + size, static_cast<std::size_t>(into.Count()) + chosen.size());
      for (const PreparedWord& w : chosen) into.Append(std::string_view(w.Bytes, w.Length));
      SelectFrom(impl.appended, pool, minWordLength, maxWordLength, into);
      return;
    }
    ReadTextInstead(impl.prepared, impl.words, impl.dictionaryPath, impl.cacheFolder);
  }
  SelectFrom(impl.words, pool, minWordLength, maxWordLength, into);
  // The appended lists' words come after the dictionary's, as in Word().
  SelectFrom(impl.appended, pool, minWordLength, maxWordLength, into);
}

std::int32_t Engine::SelectCandidates(std::string_view sourceLetters, std::int32_t minWordLength,
                                      std::int32_t maxWordLength) {
  ReleaseRunLists();
  impl_->sourceLetters.assign(sourceLetters);
  LetterPool pool(sourceLetters);
  SelectWords(*impl_, pool, minWordLength, maxWordLength, impl_->candidates);
  return CandidateCount();
}

std::int32_t Engine::AddCompounds(const std::vector<std::string>& firstParts, std::int32_t minWordLength,
                                  std::int32_t maxWordLength) {
  const std::string_view source = impl_->sourceLetters;
  const std::int64_t longest =
      std::min<std::int64_t>(maxWordLength, static_cast<std::int64_t>(source.size()));
  if (firstParts.empty() || longest < 2 * kLeastCompoundPart) return CandidateCount();
  // Second parts: every word of the list that fits the source, whatever the
  // length limits of the run's own words.
  WordStore seconds;
  LetterPool pool(source);
  SelectWords(*impl_, pool, kLeastCompoundPart, static_cast<std::int32_t>(longest) - kLeastCompoundPart,
              seconds);
  AppendCompounds(firstParts, seconds, source, minWordLength, maxWordLength, impl_->candidates,
                  impl_->firstPartLengths);
  return CandidateCount();
}

std::int32_t Engine::CandidateFirstPartLength(std::int32_t index) const {
  const auto i = static_cast<std::size_t>(index);
  return i < impl_->firstPartLengths.size() ? impl_->firstPartLengths[i] : 0;
}

std::int32_t Engine::DictionaryCount() const {
  return impl_->prepared ? impl_->prepared->Count() : impl_->words.Count();
}

std::int32_t Engine::CandidateCount() const {
  return impl_->candidates.Count();
}

std::int32_t Engine::DropCandidates(const std::function<bool(std::string_view)>& drop) {
  WordStore kept;
  std::vector<std::uint8_t> keptLengths;
  const WordStore& candidates = impl_->candidates;
  const std::vector<std::uint8_t>& lengths = impl_->firstPartLengths;
  for (std::int32_t i = 0; i < candidates.Count(); ++i) {
    if (drop(candidates.At(i))) continue;
    kept.Append(candidates.At(i));
    if (!lengths.empty()) keptLengths.push_back(lengths[static_cast<std::size_t>(i)]);
  }
  impl_->candidates = std::move(kept);
  impl_->firstPartLengths = std::move(keptLengths);
  return CandidateCount();
}

std::string_view Engine::CandidateWord(std::int32_t index) const {
  return impl_->candidates.At(index);
}

std::int64_t Engine::Search(const SearchLimits& limits, SearchSink& sink) {
  return RunSearch(impl_->candidates, impl_->sourceLetters, limits, sink, impl_->searchMemory);
}

AnagramTotal Engine::CountAll(const SearchLimits& limits) {
  return *RunCount(impl_->candidates, impl_->sourceLetters, limits, impl_->searchMemory, nullptr);
}

std::optional<AnagramTotal> Engine::CountAll(const SearchLimits& limits, const std::function<bool()>& goOn) {
  return RunCount(impl_->candidates, impl_->sourceLetters, limits, impl_->searchMemory, &goOn);
}

std::optional<AnagramTotal> Engine::CountAll(const SearchLimits& limits, const std::function<bool()>& goOn,
                                             CountProgress& progress) {
  return RunCount(impl_->candidates, impl_->sourceLetters, limits, impl_->searchMemory, &goOn, &progress);
}

void Engine::SetSearchMemory(std::size_t entries) {
  impl_->searchMemory = entries;
}

void Engine::ReleaseRunLists() {
  impl_->candidates.Clear();
  impl_->firstPartLengths.clear();
}

}  // namespace kl
