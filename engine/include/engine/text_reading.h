#pragma once
// How a dictionary's text was read, as the reader decides it from the text
// itself: one value that the reader makes, a prepared form keeps in its
// header, a load hands on and the status bar tells. Standard C++ only.

#include <cstdint>

namespace kl {

/// How a dictionary's text was read. A code page 1252 file with CR or CR LF
/// line ends reads with both flags false.
struct TextReading {
  /// The file was UTF-8 throughout, with letters beyond ASCII, and was
  /// converted to code page 1252 (a byte-order mark at its start dropped).
  bool Utf8 = false;
  /// The file had no carriage return, and line feeds ended its lines.
  bool LfLineEnds = false;
  /// With Utf8: the lines of 1 to 128 characters left out because a character
  /// of theirs has no code page 1252 form.
  std::int64_t SkippedWords = 0;

  friend bool operator==(const TextReading&, const TextReading&) = default;
};

}  // namespace kl
