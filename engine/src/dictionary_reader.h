#pragma once
// Turning a dictionary's bytes into words. The text is read in blocks of a
// fixed size, and of each block only its words stay, so that memory follows
// the words, not the file: a huge file of nothing usable costs one block. How the
// text is read is decided from the text itself: a file without any carriage
// return has its lines ended by line feeds, and a file that is UTF-8
// throughout (with letters beyond ASCII) is converted to code page 1252. Both
// are known for sure only at the end, so the reader assumes them until the
// text says otherwise, and reads again from the start in the few files where
// a word already taken would read differently.

#include <cstddef>
#include <cstdint>

#include "engine/text_reading.h"
#include "word_store.h"

namespace kl {

/// Where the reader's bytes come from: a file, or bytes already in memory.
class TextSource {
public:
  virtual ~TextSource() = default;
  /// Up to `size` bytes into `into`; 0 at the end. On a failure, returns 0
  /// with `error` set to the system's error number.
  virtual std::size_t Read(char* into, std::size_t size, int& error) = 0;
  /// Goes back to the first byte; false with `error` set when it cannot.
  virtual bool Rewind(int& error) = 0;
  /// The number of bytes expected, 0 when unknown: a first guess only.
  virtual std::size_t SizeHint() const = 0;
};

/// What ReadWords found: how the text was read, and the system's error
/// number when reading failed (else 0).
struct WordsRead {
  TextReading Reading;
  int Error = 0;
};

/// Reads the words of `source` into `words`, which must be empty. A word is a
/// line of 1 to 128 characters with A–Z folded to a–z; the first Ctrl-Z ends
/// the text. After a read error `words` holds the words whose line end was
/// read. Throws std::bad_alloc when the words do not fit in memory (`words`
/// then holds some of them).
WordsRead ReadWords(TextSource& source, WordStore& words);

}  // namespace kl
