#pragma once
// The anagram engine: the word lists, dictionary loading, letter matching,
// candidate selection, and the search with its suppression of repeated
// orderings. Standard C++ only: it knows no window, no settings store and no
// Qt. The run (run/) drives it and reaches the window for it through a
// SearchSink.
//
// Texts are code page 1252 bytes, compared byte by byte; a UTF-8 dictionary is
// converted to them as it is loaded.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/search_sink.h"
#include "engine/text_reading.h"

namespace kl {

/// How a dictionary load ended.
enum class LoadStatus {
  Ok,         ///< read to its end (or to a Ctrl-Z byte)
  NotFound,   ///< no file (a folder counts as none) at the path
  ReadError,  ///< the file exists but opening or reading it failed
};

/// How a dictionary load ended, and how its text was read.
struct LoadResult {
  LoadStatus Status = LoadStatus::Ok;
  int ErrorCode = 0;      ///< the system's error number, for ReadError
  std::string ErrorText;  ///< the system's text for it, for ReadError
  /// How the text was read (from a prepared form: as when it was made).
  TextReading Reading;
  /// The words came from the dictionary's prepared form in the cache folder.
  bool FromCache = false;
  /// With NotFound: something is at the path, but no regular file (a folder,
  /// a pipe, a device), so it was not read.
  bool NotAFile = false;
};

class Engine {
public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// Loads the dictionary file at `path` into WordList, replacing any list
  /// loaded before. Words read before a read error stay loaded. Memory follows
  /// the words kept, not the file's size. When memory runs out on the way,
  /// std::bad_alloc comes out and the engine is left with no words.
  LoadResult LoadDictionary(const std::string& path);
  /// The same, with a cache folder for the dictionary's prepared form (empty:
  /// none). A prepared form made from this very file (path, size,
  /// modification time and a checksum of all its bytes) is read instead of
  /// splitting the text, its parts as they are needed; otherwise the text is read and, for a file
  /// of some size, its prepared form written for the next time. The words
  /// are the same either way.
  LoadResult LoadDictionary(const std::string& path, const std::string& cacheFolder);
  /// Loads the dictionary from bytes already in memory (tests, fuzzing).
  LoadResult LoadDictionaryFromBytes(std::string_view bytes);
  /// Reads a second word list (the bundled names) as LoadDictionary reads a
  /// dictionary, and puts its words that are not loaded yet after the loaded
  /// ones, in the list's order: a word already in the dictionary, appended
  /// before or earlier in the same list is dropped, so the dictionary's words
  /// keep their places. A list that cannot be found or read appends nothing,
  /// or the words read before the error. The next LoadDictionary or
  /// ReleaseWordList drops them with the rest. When memory runs out,
  /// std::bad_alloc comes out and the words appended by this call are gone.
  LoadResult AppendDictionary(const std::string& path);
  /// The same from bytes already in memory (tests).
  LoadResult AppendDictionaryFromBytes(std::string_view bytes);
  /// Number of words in the dictionary, appended lists included (WordCount).
  std::int32_t WordCount() const;
  /// Releases the dictionary and what was appended (FreeList(WordList));
  /// WordCount becomes 0.
  void ReleaseWordList();

  /// Builds the candidates of a run: every dictionary word that can be spelled
  /// from `sourceLetters` and has a length in [minWordLength, maxWordLength],
  /// in dictionary order. Returns CandidateCount.
  std::int32_t SelectCandidates(std::string_view sourceLetters, std::int32_t minWordLength,
                                std::int32_t maxWordLength);
  std::int32_t CandidateCount() const;
  /// Adds compounds to the candidates of the run: each of `firstParts` joined
  /// to a word of the list (the appended lists' too), written together, both
  /// parts at least two letters, where the joined form fits the source and
  /// has a length in [minWordLength, maxWordLength]. They come after the
  /// words, by first part in the order given and then in the list's order; a
  /// joined form that is a candidate already or was joined before is not
  /// added again, so the candidates are those of a word list that held every
  /// joined form after its words. Call after SelectCandidates; returns
  /// CandidateCount.
  std::int32_t AddCompounds(const std::vector<std::string>& firstParts, std::int32_t minWordLength,
                            std::int32_t maxWordLength);
  /// The length of candidate `index`'s first part when AddCompounds made it,
  /// else 0 (a word of the list).
  std::int32_t CandidateFirstPartLength(std::int32_t index) const;
  /// Leaves out of the candidates every word `drop` says yes to (words never
  /// to be used), the others keeping their order, so that the search and the
  /// count meet only the rest; returns CandidateCount.
  std::int32_t DropCandidates(const std::function<bool(std::string_view)>& drop);
  /// Runs the search over the candidates; returns ResultCount, the number of
  /// OnAnagram calls. Throws std::bad_alloc when memory runs out (beyond what
  /// SetSearchMemory bounds); the engine is then as after any other search.
  std::int64_t Search(const SearchLimits& limits, SearchSink& sink);
  /// The number of anagrams Search would produce over the current candidates
  /// with no result limit, counted on the search's memoised nodes without
  /// listing them (milliseconds where listing takes hours). Within the
  /// search memory like Search; past it, it counts by walking, slowly but
  /// exactly. Throws std::bad_alloc as Search does.
  AnagramTotal CountAll(const SearchLimits& limits);
  /// The same, asking `goOn` about every kPumpInterval on the way (a window processes
  /// its events there): when it says no, the count stops and gives nullopt.
  std::optional<AnagramTotal> CountAll(const SearchLimits& limits, const std::function<bool()>& goOn);
  /// The same, keeping `progress` up to date at each first word, so that
  /// `goOn` can read it.
  std::optional<AnagramTotal> CountAll(const SearchLimits& limits, const std::function<bool()>& goOn,
                                       CountProgress& progress);
  /// Releases the run's candidates (CandidateList).
  void ReleaseRunLists();

  /// The dictionary word at `index` (0-based); its Number is index + 1.
  std::string_view Word(std::int32_t index) const;
  /// The candidate at `index` (0-based, in CandidateList order).
  std::string_view CandidateWord(std::int32_t index) const;

  /// How many choices (about 16 bytes each) the search may remember, so that
  /// letters left that it meets again cost no new work; its table of word
  /// pairs for the last two words may take half of that (a quarter more than
  /// that when the most words are four). Past that, or when
  /// memory runs out while it makes them, it searches without remembering for
  /// the rest of the first word (remembering less from then on), or without
  /// the pair table; the anagrams are the same either way (tests set it low to
  /// check that).
  static constexpr std::size_t kDefaultSearchMemory = std::size_t{1} << 23;
  void SetSearchMemory(std::size_t entries);

private:
  void AppendWordsOf(const Engine& list);
  /// The dictionary's own words, without the appended lists'.
  std::int32_t DictionaryCount() const;

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kl
