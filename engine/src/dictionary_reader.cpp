#include "dictionary_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string_view>

#include "engine/cp1252.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The line end is the loop's body, called from two loops.
#if defined(__GNUC__)
#define KL_ALWAYS_INLINE __attribute__((always_inline))
#else
#define KL_ALWAYS_INLINE
#endif

namespace kl {
namespace {

constexpr std::size_t kMaxWordLength = 128;
// The longest line that may still be a word: 128 characters of four bytes each
// in UTF-8. Longer lines are skipped under every reading, so only their length
// is kept.
constexpr std::size_t kMaxLineBytes = 4 * kMaxWordLength;
// Blocks that stay in the processor's cache between the read and the split.
constexpr std::size_t kBlock = std::size_t{1} << 18;
// Room for words reserved from the text's expected size: at most this much, so
// that a huge file of nothing usable only reserves it (unused room takes no
// memory until written).
constexpr std::size_t kMostReserved = std::size_t{32} << 20;
constexpr char kCarriageReturn = 13;
constexpr char kLineFeed = 10;
constexpr char kEndOfFile = 26;  // Ctrl-Z: it and everything after it are never read

// Folds A–Z to a–z; every other byte stays.
inline char Fold(char c) {
  const auto b = static_cast<unsigned char>(c);
  return static_cast<char>(static_cast<unsigned char>(b - 'A') < 26u ? b + 32 : b);
}

// The first position from `i` on whose byte is 128 or more, or `n`.
inline std::size_t SkipAscii(const char* p, std::size_t i, std::size_t n) {
#if defined(__SSE2__)
  for (; i + 64 <= n; i += 64) {
    const auto* at = reinterpret_cast<const __m128i*>(p + i);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)),
                                     _mm_or_si128(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
  for (; i + 16 <= n; i += 16) {
    const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    if (high != 0) return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(high)));
  }
#endif
  while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
  return i;
}

inline bool HasHighBytes(const char* p, std::size_t n) {
  return SkipAscii(p, 0, n) < n;
}

// Whether the bytes seen so far can be UTF-8, checked as they stream past, so
// that a sequence cut by a block's end is finished in the next. The rules are
// those of the conversion (no overlong forms, no surrogates, nothing past
// U+10FFFF).
class Utf8Check {
public:
  /// False once the bytes so far cannot be UTF-8. `ascii` tells whether the
  /// block was ASCII throughout.
  bool Feed(const char* data, std::size_t n, bool& ascii) {
    ascii = need_ == 0;
    if (!valid_) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    std::size_t i = 0;
    while (i < n) {
      if (need_ == 0) {
        i = SkipAscii(data, i, n);
        if (i == n) break;
        const unsigned char lead = bytes[i++];
        multibyte_ = true;
        ascii = false;
        lo_ = 0x80;
        hi_ = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
          need_ = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
          need_ = 2;
          if (lead == 0xE0) lo_ = 0xA0;  // shorter forms exist
          if (lead == 0xED) hi_ = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
          need_ = 3;
          if (lead == 0xF0) lo_ = 0x90;
          if (lead == 0xF4) hi_ = 0x8F;  // past U+10FFFF
        } else {
          return valid_ = false;
        }
      } else {
        const unsigned char next = bytes[i++];
        if (next < lo_ || next > hi_) return valid_ = false;
        lo_ = 0x80;
        hi_ = 0xBF;
        --need_;
      }
    }
    return true;
  }
  /// True when all bytes were UTF-8 and no sequence is left unfinished.
  bool Complete() const { return valid_ && need_ == 0; }
  bool SawMultibyte() const { return multibyte_; }

private:
  int need_ = 0;  // continuation bytes still to come
  unsigned char lo_ = 0x80;
  unsigned char hi_ = 0xBF;  // the range of the next continuation byte
  bool valid_ = true;
  bool multibyte_ = false;
};

// What a pass over the text assumes until the text says otherwise.
struct Assumptions {
  bool LineFeeds = true;  // no carriage return in the text: line feeds end the lines
  bool Utf8 = true;       // the text is UTF-8
};

// One pass over the text, block by block. Each block is read straight into the
// word store's arena, after what is kept so far, and folded and split there:
// a word stays where it was read, and its span points at it. Line ends and
// skipped lines stay in the arena unused, unless they are half of a block or
// more: then the block's words are moved together. So a dictionary costs
// little more than its words, and a file of nothing usable costs one block.
class WordReader {
public:
  enum class Step {
    More,   // go on with the next block
    Ended,  // a Ctrl-Z ended the text
    Again,  // the text contradicts a word already taken: read again from the start
  };

  WordReader(WordStore& words, Assumptions assume)
      : words_(words), lineFeeds_(assume.LineFeeds), utf8_(assume.Utf8) {}

  /// Takes the next block of the text: `n` bytes read into the arena at its
  /// end, with room reserved for the block's words.
  Step Feed(std::size_t n) {
    char* data = words_.Data() + words_.Size();
    bool ended = false;
    if (const void* eof = std::memchr(data, kEndOfFile, n)) {
      n = static_cast<std::size_t>(static_cast<const char*>(eof) - data);
      ended = true;
    }
    // Until a line has been read under the assumption that now fails, the
    // other reading gives the same words so far, and the pass goes on under it.
    bool ascii = false;
    if (utf8_ && !utf8Check_.Feed(data, n, ascii)) {
      utf8_ = false;
      if (converted_) return Step::Again;
    }
    if (lineFeeds_ && std::memchr(data, kCarriageReturn, n) != nullptr) {
      lineFeeds_ = false;
      if (lineFeedEnded_) return Step::Again;
    }
    // A line of this block reads the same under both readings when it is ASCII.
    Split(n, !utf8_ || ascii);
    return ended ? Step::Ended : Step::More;
  }

  /// The end of the text. `complete` is false when reading stopped on an
  /// error: the unfinished last line is then no word.
  Step Finish(bool complete) {
    if (!complete) {
      words_.SetEnd(open_ > 0 && !openDropped_ ? openStart_ : words_.Size(),
                    static_cast<std::size_t>(words_.Count()));
      return Step::Ended;
    }
    if (utf8_ && !utf8Check_.Complete()) {  // a sequence cut short by the end
      utf8_ = false;
      if (converted_) return Step::Again;
    }
    // The last line needs no line end.
    if (open_ > 0) {
      std::size_t count = static_cast<std::size_t>(words_.Count());
      if (!openDropped_) Accept(openStart_, open_, count);
      words_.SetEnd(words_.Size(), count);
    }
    return Step::Ended;
  }

  /// What the next pass assumes, after Again.
  Assumptions Assumed() const { return {lineFeeds_, utf8_}; }

  void Describe(TextReading& reading) const {
    reading.Utf8 = utf8_ && utf8Check_.SawMultibyte();
    reading.LfLineEnds = lineFeeds_ && lineFeedEnded_;
    reading.SkippedWords = skipped_;
  }

private:
  // `plain`: each line that begins and ends in this block is read as it is.
  void Split(std::size_t n, bool plain) {
    char* const arena = words_.Data();
    std::uint64_t* const spans = words_.Spans();
    const std::size_t block = words_.Size();  // where the block begins in the arena
    const char ender = lineFeeds_ ? kLineFeed : kCarriageReturn;
    const bool swallow = !lineFeeds_;
    const std::size_t firstWord = static_cast<std::size_t>(words_.Count());
    std::size_t count = firstWord;
    std::size_t kept = 0;  // bytes of the words this block ended
    std::size_t i = block;
    const std::size_t blockEnd = block + n;
    if (skipLineFeed_) {  // the line feed of a CR LF that the block boundary parted
      skipLineFeed_ = false;
      if (n > 0 && arena[block] == kLineFeed) {
        i = block + 1;
        if (open_ == 0) openStart_ = i;
      }
    }
    // The line now open: it may have begun in an earlier block.
    std::size_t start = open_ > 0 ? openStart_ : i;
    std::size_t regionStart = start;  // the first byte this block's words may use
    bool first = open_ > 0;           // the first line continues the open one
    bool ended = false;
    // A line ends at `at`. A carriage return swallows a line feed directly after it.
    const auto lineEnd = [&](std::size_t at) KL_ALWAYS_INLINE {
      if (plain && !first) {
        // The span is always written, and kept when the length is 1 to 128,
        // which saves a branch per line.
        const std::size_t length = at - start;
        spans[count] = (std::uint64_t{start} << 8) | (length & 0xFF);
        const bool keep = length - 1 < kMaxWordLength;
        count += keep ? 1 : 0;
        kept += keep ? length : 0;
      } else {
        // A line begun in an earlier block, or one that may be UTF-8.
        if (ended) firstLine_ = false;
        const std::size_t before = count;
        if (!(first && openDropped_)) Accept(start, first ? open_ + (at - block) : at - start, count);
        for (std::size_t w = before; w < count; ++w) kept += spans[w] & 0xFF;
        first = false;
        open_ = 0;
        openDropped_ = false;
      }
      ended = true;
      start = at + 1;
      if (swallow) {
        if (start < blockEnd) {
          start += arena[start] == kLineFeed ? 1 : 0;
        } else {
          skipLineFeed_ = true;
        }
      }
    };
#if defined(__SSE2__)
    // 64 bytes at a time: fold them and find their line ends.
    const __m128i end = _mm_set1_epi8(ender);
    const __m128i below = _mm_set1_epi8('A' - 1);
    const __m128i above = _mm_set1_epi8('Z' + 1);
    const __m128i bit = _mm_set1_epi8(0x20);
    for (; i + 64 <= blockEnd; i += 64) {
      std::uint64_t mask = 0;
      for (int part = 0; part < 4; ++part) {
        auto* at = reinterpret_cast<__m128i*>(arena + i + 16 * static_cast<std::size_t>(part));
        __m128i v = _mm_loadu_si128(at);
        // Signed compares: bytes from 128 up are negative and never in A–Z.
        const __m128i capital = _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above));
        v = _mm_add_epi8(v, _mm_and_si128(capital, bit));
        _mm_storeu_si128(at, v);
        mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, end))))
                << (16 * part);
      }
      while (mask != 0) {
        lineEnd(i + static_cast<std::size_t>(std::countr_zero(mask)));
        mask &= mask - 1;
      }
    }
#endif
    for (; i < blockEnd; ++i) {
      arena[i] = Fold(arena[i]);
      if (arena[i] == ender) lineEnd(i);
    }
    if (ended) firstLine_ = false;
    lineFeedEnded_ = lineFeedEnded_ || (ended && lineFeeds_);

    // The line still open goes on in the next block; one too long to be a
    // word under any reading keeps only its length.
    std::size_t endOfKept = blockEnd;
    if (start < blockEnd || first) {
      if (!first) {
        openStart_ = start;
        open_ = 0;
      }
      open_ += first ? n : blockEnd - start;
      if (open_ > kMaxLineBytes || openDropped_) {
        openDropped_ = true;
        endOfKept = openStart_;
      }
    } else {
      openStart_ = blockEnd;
    }
    // A block more than half of which is not words: its words move together.
    if (2 * kept < n) {
      std::size_t to = regionStart;
      for (std::size_t w = firstWord; w < count; ++w) {
        const std::size_t from = static_cast<std::size_t>(spans[w] >> 8);
        const std::size_t length = static_cast<std::size_t>(spans[w] & 0xFF);
        std::memmove(arena + to, arena + from, length);
        spans[w] = (std::uint64_t{to} << 8) | length;
        to += length;
      }
      if (open_ > 0 && !openDropped_) {
        std::memmove(arena + to, arena + openStart_, endOfKept - openStart_);
        endOfKept = to + (endOfKept - openStart_);
        openStart_ = to;
      } else {
        endOfKept = to;
        openStart_ = to;
      }
    }
    words_.SetEnd(endOfKept, count);
  }

  // Keeps the line of `length` bytes at arena position `at` as a word if it
  // is one, adding its span at `count`. Converted UTF-8 is written over the
  // line's own bytes, which it never outgrows.
  void Accept(std::size_t at, std::size_t length, std::size_t& count) {
    if (length == 0) return;
    char* line = words_.Data() + at;
    if (utf8_ && length <= kMaxLineBytes && HasHighBytes(line, length)) {
      converted_ = true;
      AcceptUtf8(at, length, count);
      return;
    }
    if (length <= kMaxWordLength) words_.Spans()[count++] = (std::uint64_t{at} << 8) | length;
  }

  // A line of valid UTF-8, already folded (A–Z are one byte each in UTF-8 too).
  void AcceptUtf8(std::size_t at, std::size_t length, std::size_t& count) {
    auto* bytes = reinterpret_cast<unsigned char*>(words_.Data() + at);
    std::size_t i = 0;
    // The byte-order mark that may open a UTF-8 text marks the text, not its word.
    if (firstLine_ && length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
    std::size_t characters = 0;
    bool outside = false;
    while (i < length) {
      const unsigned char lead = bytes[i];
      const std::size_t extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
      if (extra >= length - i) return;  // cannot happen in text that passed the check
      char32_t ch = extra == 0 ? lead : lead & (0x3Fu >> extra);
      for (std::size_t k = 1; k <= extra; ++k) ch = (ch << 6) | (bytes[i + k] & 0x3Fu);
      i += extra + 1;
      if (characters == kMaxWordLength) return;  // too long: no word
      const auto single = UnicodeToCp1252(ch);
      outside = outside || !single;
      // Never ahead of the reading: each character takes a byte or more.
      bytes[characters++] = single.value_or(0);
    }
    if (outside) {
      ++skipped_;
    } else if (characters > 0) {
      words_.Spans()[count++] = (std::uint64_t{at} << 8) | characters;
    }
  }

  WordStore& words_;
  bool lineFeeds_;
  bool utf8_;
  Utf8Check utf8Check_;
  bool converted_ = false;      // a line has been read as UTF-8 (it would read otherwise as code page 1252)
  bool lineFeedEnded_ = false;  // a line has been ended by a line feed
  bool skipLineFeed_ = false;
  bool firstLine_ = true;
  std::int64_t skipped_ = 0;
  std::size_t open_ = 0;       // bytes of the line open at the end of the last block
  std::size_t openStart_ = 0;  // where its bytes begin in the arena
  bool openDropped_ = false;   // its bytes are not kept: it is too long to be a word
};

}  // namespace

WordsRead ReadWords(TextSource& source, WordStore& words) {
  // Words take no more than the text's bytes, and lines average well over
  // eight bytes with their line ends.
  const std::size_t expected = std::min(source.SizeHint(), kMostReserved);
  words.Reserve(expected + kBlock, expected / 8 + 16);
  Assumptions assume;
  for (;;) {
    WordsRead read;
    WordReader reader(words, assume);
    WordReader::Step step = WordReader::Step::More;
    bool complete = true;
    while (step == WordReader::Step::More) {
      // Room for a block and the words it can end: each takes two bytes or
      // more with its line end, and the open line may end among them.
      words.Reserve(words.Size() + kBlock, static_cast<std::size_t>(words.Count()) + kBlock / 2 + 2);
      const std::size_t got = source.Read(words.Data() + words.Size(), kBlock, read.Error);
      if (read.Error != 0) {
        complete = false;
        break;
      }
      if (got == 0) break;
      step = reader.Feed(got);
    }
    if (step != WordReader::Step::Again) step = reader.Finish(complete);
    if (step != WordReader::Step::Again) {
      reader.Describe(read.Reading);
      return read;
    }
    // At most twice: each time one assumption is dropped for good.
    assume = reader.Assumed();
    words.Clear();
    if (!source.Rewind(read.Error)) return read;
  }
}

}  // namespace kl
