#pragma once
// The prepared form of a dictionary, kept in a cache folder and read at the
// next start instead of reading and splitting the text again. Its words are
// grouped by their letter mask, with a sorted index of the distinct masks, so
// that a run reads only the groups whose letters are all in its source: a
// start reads the header and a few blocks, whatever the size of the
// dictionary. The parts are read into memory as they are wanted (pread), not
// mapped: a cache file cut or rewritten under the program then gives a short
// or a wrong read, never a fault. Each part carries a checksum that is checked
// when it is read; a damaged part makes the engine read the text instead and
// write the prepared form anew. It is used only when it was made from the same
// file (path, size, modification time and a checksum of all of its bytes).
// The cache is only a shortcut: every failure of it is silent.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dictionary_reader.h"
#include "engine/input_file.h"
#include "engine/letters.h"
#include "word_store.h"

namespace kl {

/// What must match for a prepared form to stand for a dictionary file.
struct DictionaryKey {
  std::string Path;  ///< absolute
  std::uint64_t Size = 0;
  std::int64_t Modified = 0;      ///< the file system's modification time, in its own units
  std::uint64_t ContentHash = 0;  ///< ContentChecksum of all of its bytes
  bool operator==(const DictionaryKey&) const = default;
};

/// A checksum of a stream of bytes fed in pieces of any size: the same bytes
/// give the same value however they are cut. Running sums and sums of sums
/// in eight lanes of 64 bits, as the cache's own checksum, two lanes to an
/// SSE2 add where there is one: it runs about as fast as the bytes are read.
class ContentChecksum {
public:
  void Feed(const char* bytes, std::size_t size);
  std::uint64_t Value() const;
  std::uint64_t Bytes() const { return total_; }

private:
  static constexpr std::size_t kPiece = 64;
  void Pieces(const unsigned char* data, std::size_t pieces);
  std::uint64_t sum_[8] = {};
  std::uint64_t sumOfSums_[8] = {};
  unsigned char tail_[kPiece] = {};
  std::size_t tailSize_ = 0;
  std::uint64_t total_ = 0;
};

/// The key of the dictionary at `path`, open as `file`, whose bytes are all
/// read for it (from the start; Read's place is left at the end). Nullopt
/// when it cannot be read whole.
std::optional<DictionaryKey> KeyOf(const std::string& path, InputFile& file);

/// The key of `path` from its bytes as `checksum` saw them, when they are
/// all the bytes `file` had and the file at `path` still has its size and
/// modification time (it did not change while it was read).
std::optional<DictionaryKey> KeyAfterReading(const std::string& path, const InputFile& file,
                                             const ContentChecksum& checksum);

/// The bytes of groups of words read from a prepared dictionary.
using GroupBytes = std::unique_ptr<unsigned char[]>;

/// A word of a prepared dictionary chosen by PreparedDictionary::Select: its
/// place in the dictionary (0-based) and its bytes, in the buffer Select was
/// given.
struct PreparedWord {
  std::uint32_t Position;
  std::uint32_t Length;
  const char* Bytes;
};

/// A prepared form open for reading: its header and index read at once, its
/// groups of words read as they are asked for, each checked as it is read.
class PreparedDictionary {
public:
  /// The prepared form in `folder` of the dictionary at `path`, open as
  /// `dictionary`, or nullptr when there is none, it was made from another
  /// file or its header is damaged. The dictionary is read whole for its key
  /// only when the prepared form's header names its size and time, so that a
  /// first start or one after an edit reads it once. `reading` gets how the
  /// text was read when it was made.
  static std::unique_ptr<PreparedDictionary> Open(const std::string& folder, const std::string& path,
                                                  InputFile& dictionary, TextReading& reading);
  ~PreparedDictionary();
  PreparedDictionary(const PreparedDictionary&) = delete;
  PreparedDictionary& operator=(const PreparedDictionary&) = delete;

  /// The number of words (from the header alone).
  std::int32_t Count() const { return count_; }

  /// Adds to `out`, in no particular order, every word that fits `pool` and
  /// has a length in [minLength, maxLength], their bytes in `bytes` (which
  /// must outlive the words' use). False when a part it read is damaged or
  /// could not be read (`out` then holds some of the words).
  bool Select(LetterPool& pool, std::int64_t minLength, std::int64_t maxLength,
              std::vector<PreparedWord>& out, GroupBytes& bytes);

  /// For each of `words`, whether it is one of the words (1) or not (0), the
  /// groups of their letters read together; nullopt when a part is damaged.
  std::optional<std::vector<char>> ContainsEach(const std::vector<std::string_view>& words);

  /// All words, in dictionary order, into `words` (which must be empty).
  /// False when a part is damaged.
  bool Unpack(WordStore& words);

private:
  struct Record {
    std::uint64_t Offset;
    std::uint32_t Count;
    std::uint32_t Bytes;
    std::uint64_t Checksum;
  };
  // A group read into a buffer: where its data begins there, and its record.
  struct ReadGroup {
    std::size_t Group;
    std::size_t At;
    Record Where;
  };
  PreparedDictionary() = default;
  bool CheckBlock(std::size_t block);
  bool ReadRecords(std::size_t block);
  std::uint32_t FirstMask(std::size_t block) const;
  /// The group of `mask`, if there is one; -1 when a part is damaged.
  std::int64_t GroupOf(std::uint32_t mask);
  /// Reads the data of `groups` (each one's block checked) into `bytes`,
  /// nearby groups in one read, and checks each one's checksum.
  bool ReadGroups(const std::vector<std::size_t>& groups, GroupBytes& bytes, std::vector<ReadGroup>& read);
  bool AddWords(const ReadGroup& group, const GroupBytes& bytes, LetterPool* pool, std::int64_t minLength,
                std::int64_t maxLength, std::vector<PreparedWord>& out) const;

  InputFile file_;
  std::int32_t count_ = 0;
  std::size_t groups_ = 0;
  std::vector<unsigned char> directory_;      // each mask block's first mask and checksum
  std::unique_ptr<std::uint32_t[]> masks_;    // the distinct masks, ascending, read by blocks
  std::unique_ptr<unsigned char[]> records_;  // where each mask's group lies, and its checksum
  std::vector<std::uint8_t> blockState_;      // kMasksChecked, kRecordsRead
  std::uint64_t masksAt_ = 0;
  std::uint64_t recordsAt_ = 0;
  std::uint64_t dataAt_ = 0;
  std::uint64_t dataBytes_ = 0;
};

/// Makes the cache folder if it is not there; false when there can be none.
bool MakeCacheFolder(const std::string& folder);

/// Writes the prepared form of `key` into `folder` (which must exist),
/// replacing the old one.
void SavePrepared(const std::string& folder, const DictionaryKey& key, const WordStore& words,
                  const TextReading& reading);

}  // namespace kl
