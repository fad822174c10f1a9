#pragma once
// The prepared form of a dictionary, kept in a cache folder: its words as the
// reader produced them, in a file that is mapped into memory at the next
// start instead of reading and splitting the text again. It is used only when
// it was made from the same file (path, size, modification time and a hash of
// its first and last blocks) and is whole; anything else is ignored and
// written anew. The cache is only a shortcut: every failure of it is silent.

#include <cstdint>
#include <optional>
#include <string>

#include "dictionary_reader.h"
#include "engine_impl.h"

namespace kl {

/// What must match for a prepared form to stand for a dictionary file.
struct DictionaryKey {
  std::string Path;  ///< absolute
  std::uint64_t Size = 0;
  std::int64_t Modified = 0;  ///< the file system's modification time, in its own units
  std::uint64_t ContentHash = 0;
  bool operator==(const DictionaryKey&) const = default;
};

/// The key of the file at `path`, or nullopt when it cannot be read.
std::optional<DictionaryKey> KeyOf(const std::string& path);

/// True when the file at `path` still has the size and modification time of
/// `key` (it did not change while it was read).
bool Unchanged(const std::string& path, const DictionaryKey& key);

/// Makes the cache folder if it is not there; false when there can be none
/// (then the cache is not used at all).
bool MakeCacheFolder(const std::string& folder);

/// Maps the prepared form of `key` from `folder` into `words` (left empty when
/// there is none, it was made from another file, or it is damaged).
bool LoadPrepared(const std::string& folder, const DictionaryKey& key, WordStore& words,
                  TextReading& reading);

/// Writes the prepared form of `key` into `folder`, replacing the old one.
void SavePrepared(const std::string& folder, const DictionaryKey& key, const WordStore& words,
                  const TextReading& reading);

}  // namespace kl
