#pragma once
// Plain, slow models for the fuzz targets to compare the engine against:
// dictionary loading written straight from the rules the program follows, and
// candidate selection from the plain reference search (tests/support/reference),
// which is also the model of the search. Nothing here is shared with the
// engine's code.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

/// The accepted words of a dictionary file, folded, in file order: a CR (with
/// one LF directly after it) ends a line, byte 26 ends the file, A–Z fold to
/// a–z, lines of 1 to 128 bytes are kept.
inline std::vector<std::string> LoadWords(std::string_view bytes) {
  if (auto eof = bytes.find('\x1a'); eof != std::string_view::npos) bytes = bytes.substr(0, eof);
  std::vector<std::string> words;
  std::size_t i = 0;
  for (;;) {
    std::string line;
    while (i < bytes.size() && bytes[i] != '\r') line += bytes[i++];
    if (i < bytes.size()) {
      ++i;
      if (i < bytes.size() && bytes[i] == '\n') ++i;
    }
    for (char& c : line) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (!line.empty() && line.size() <= 128) words.push_back(line);
    if (i >= bytes.size()) break;
  }
  return words;
}

/// Candidate selection as the plain reference search does it (one model of
/// selection and search for every test).
using reference::Candidate;
using reference::SelectCandidates;

}  // namespace kl::model
