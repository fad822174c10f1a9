#pragma once
// The prepared form of a dictionary, kept in a cache folder and mapped into
// memory at the next start instead of reading and splitting the text again.
// Its words are grouped by their letter mask, with a sorted index of the
// distinct masks, so that a run reads only the groups whose letters are all in
// its source: a start touches the header and a few pages, whatever the size of
// the dictionary. Each part carries a checksum that is checked when the part
// is first read; a damaged part makes the engine read the text instead and
// write the prepared form anew. It is used only when it was made from the same
// file (path, size, modification time and a hash of its first and last
// blocks). The cache is only a shortcut: every failure of it is silent.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cache_file.h"
#include "dictionary_reader.h"
#include "engine/letters.h"
#include "word_store.h"

namespace kl {

/// What must match for a prepared form to stand for a dictionary file.
struct DictionaryKey {
  std::string Path;  ///< absolute
  std::uint64_t Size = 0;
  std::int64_t Modified = 0;  ///< the file system's modification time, in its own units
  std::uint64_t ContentHash = 0;
  bool operator==(const DictionaryKey&) const = default;
};

/// The key of the regular file at `path`, or nullopt when it cannot be read.
std::optional<DictionaryKey> KeyOf(const std::string& path);

/// True when the file at `path` still has the size and modification time of
/// `key` (it did not change while it was read).
bool Unchanged(const std::string& path, const DictionaryKey& key);

/// A word of a prepared dictionary chosen by PreparedDictionary::Select: its
/// place in the dictionary (0-based) and its bytes in the mapping.
struct PreparedWord {
  std::uint32_t Position;
  std::uint32_t Length;
  const char* Bytes;
};

/// A prepared form mapped into memory: read-only, its parts checked as they
/// are first read.
class PreparedDictionary {
public:
  /// The prepared form of `key` in `folder`, or nullptr when there is none,
  /// it was made from another file or its header is damaged. `reading` gets
  /// how the text was read when it was made.
  static std::unique_ptr<PreparedDictionary> Open(const std::string& folder, const DictionaryKey& key,
                                                  TextReading& reading);
  ~PreparedDictionary();
  PreparedDictionary(const PreparedDictionary&) = delete;
  PreparedDictionary& operator=(const PreparedDictionary&) = delete;

  /// The number of words (from the header alone).
  std::int32_t Count() const { return count_; }

  /// Adds to `out`, in no particular order, every word that fits `pool` and
  /// has a length in [minLength, maxLength]. False when a part it read is
  /// damaged (`out` then holds some of the words).
  bool Select(LetterPool& pool, std::int64_t minLength, std::int64_t maxLength,
              std::vector<PreparedWord>& out);

  /// Whether `word` is one of the words: 1 yes, 0 no, -1 when a part it read
  /// is damaged. Only the group of the word's letters is read.
  int Contains(std::string_view word);

  /// All words, in dictionary order, into `words` (which must be empty).
  /// False when a part is damaged.
  bool Unpack(WordStore& words);

private:
  struct Layout;
  PreparedDictionary() = default;
  bool CheckBlock(std::size_t block);
  bool AddGroup(std::size_t group, LetterPool* pool, std::int64_t minLength, std::int64_t maxLength,
                std::vector<PreparedWord>& out) const;

  std::unique_ptr<cache_file::Mapping> mapping_;
  std::int32_t count_ = 0;
  std::size_t groups_ = 0;
  const unsigned char* directory_ = nullptr;  // each mask block's first mask and checksum
  const std::uint32_t* masks_ = nullptr;      // the distinct masks, ascending
  const unsigned char* records_ = nullptr;    // where each mask's group lies, and its checksum
  const unsigned char* data_ = nullptr;
  std::uint64_t dataBytes_ = 0;
  std::vector<std::uint8_t> checkedBlocks_;  // 1: the block's checksum was right
};

/// Makes the cache folder if it is not there; false when there can be none.
bool MakeCacheFolder(const std::string& folder);

/// Writes the prepared form of `key` into `folder` (which must exist),
/// replacing the old one.
void SavePrepared(const std::string& folder, const DictionaryKey& key, const WordStore& words,
                  const TextReading& reading);

}  // namespace kl
