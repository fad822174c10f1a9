#pragma once
// Plain, slow models for the fuzz targets to compare the engine against:
// dictionary loading written straight from the rules the program follows, and
// candidate selection from the plain reference search (tests/support/reference),
// which is also the model of the search. Nothing here is shared with the
// engine's code.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reference/reference.h"

namespace kl::model {

/// Stops the process with a message, so that libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "INVARIANT BROKEN: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

inline void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

/// The code page 1252 byte of a Unicode character: Latin-1 less 0x80–0x9F,
/// the 27 characters Windows puts there, and the five bytes it leaves
/// undefined, which stand for the C1 control of the same value.
inline std::optional<unsigned char> ModelCp1252(char32_t ch) {
  static constexpr char32_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                         0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<unsigned char>(ch);
  for (unsigned i = 0; i < 32; ++i) {
    if (kHigh[i] == ch) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

/// The characters of UTF-8 text into `out`; false when it is not UTF-8
/// (overlong forms, surrogates and values past U+10FFFF included).
inline bool ModelDecodeUtf8(std::string_view text, std::u32string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t extra = lead < 0x80   ? 0
                              : lead < 0xC0 ? 9
                              : lead < 0xE0 ? 1
                              : lead < 0xF0 ? 2
                              : lead < 0xF8 ? 3
                                            : 9;
    if (extra == 9 || extra >= text.size() - i) return false;
    char32_t ch = extra == 0 ? lead : lead & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      ch = (ch << 6) | (next & 0x3F);
    }
    const char32_t least[4] = {0, 0x80, 0x800, 0x10000};
    if (ch < least[extra] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return false;
    out += ch;
    i += extra + 1;
  }
  return true;
}

/// A dictionary file as the loader reads it.
struct Reading {
  std::vector<std::string> Words;  ///< the accepted words, folded, in file order
  bool Utf8 = false;
  bool LfLineEnds = false;
  std::int64_t SkippedWords = 0;
};

/// The text ends at the first byte 26. A text without a CR has its lines ended
/// by LF; otherwise a CR (with one LF directly after it) ends a line. A text
/// that is UTF-8 throughout with a character beyond ASCII is read as UTF-8:
/// each line is converted to code page 1252 (a byte-order mark opening the
/// text dropped), and a line with a character outside it is skipped and
/// counted. A–Z fold to a–z; lines of 1 to 128 characters are kept.
inline Reading ReadDictionary(std::string_view bytes) {
  if (auto eof = bytes.find('\x1a'); eof != std::string_view::npos) bytes = bytes.substr(0, eof);
  Reading reading;
  const bool lineFeeds = bytes.find('\r') == std::string_view::npos;
  reading.LfLineEnds = lineFeeds && bytes.find('\n') != std::string_view::npos;
  std::u32string chars;
  reading.Utf8 = ModelDecodeUtf8(bytes, chars) &&
                 std::any_of(chars.begin(), chars.end(), [](char32_t c) { return c >= 0x80; });
  std::vector<std::string> lines;
  std::size_t i = 0;
  for (;;) {
    std::string line;
    while (i < bytes.size() && bytes[i] != (lineFeeds ? '\n' : '\r')) line += bytes[i++];
    if (i < bytes.size()) {
      ++i;
      if (!lineFeeds && i < bytes.size() && bytes[i] == '\n') ++i;
    }
    lines.push_back(line);
    if (i >= bytes.size()) break;
  }
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::string line = lines[n];
    if (reading.Utf8) {
      ModelDecodeUtf8(line, chars);
      if (n == 0 && !chars.empty() && chars[0] == 0xFEFF) chars.erase(0, 1);
      if (chars.empty() || chars.size() > 128) continue;
      line.clear();
      bool outside = false;
      for (char32_t c : chars) {
        const auto b = ModelCp1252(c);
        outside = outside || !b;
        line += static_cast<char>(b.value_or(0));
      }
      if (outside) {
        ++reading.SkippedWords;
        continue;
      }
    }
    for (char& c : line) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (!line.empty() && line.size() <= 128) reading.Words.push_back(line);
  }
  return reading;
}

/// The accepted words of a dictionary file (ReadDictionary).
inline std::vector<std::string> LoadWords(std::string_view bytes) {
  return ReadDictionary(bytes).Words;
}

/// Candidate selection as the plain reference search does it (one model of
/// selection and search for every test).
using reference::Candidate;
using reference::SelectCandidates;

}  // namespace kl::model
