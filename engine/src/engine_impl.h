#pragma once
// The engine's state: the dictionary, the lists appended to it, the
// candidates of the source and the search memory.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "word_store.h"

namespace kl {

class PreparedDictionary;

struct Engine::Impl {
  Impl();
  ~Impl();
  /// The words when they were read from the text; empty while `prepared` stands for them.
  WordStore words;
  /// The dictionary's prepared form from the cache, when it was used, and
  /// where its text lies, for the time a damaged part of it is found.
  std::unique_ptr<PreparedDictionary> prepared;
  std::string dictionaryPath;
  std::string cacheFolder;
  /// The words of lists appended after the dictionary (AppendDictionary):
  /// apart, so that a prepared dictionary stays as it is. Word i of the whole
  /// list is the dictionary's when i is below its count, else this one's.
  WordStore appended;
  WordStore candidates;
  /// Per candidate, the length of its first part when it is a compound made
  /// by AddCompounds (0 for a word of the list); empty when none was made.
  std::vector<std::uint8_t> firstPartLengths;
  std::string sourceLetters;
  std::size_t searchMemory = Engine::kDefaultSearchMemory;
};

}  // namespace kl
