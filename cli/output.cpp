// The tool's output buffer. It is also the timed path of the speed benchmarks,
// so a row costs a table lookup per byte and a buffer copy.

#include "output.h"

#include <cstdint>
#include <cstring>

#include "engine/cp1252.h"

namespace kl::cli {

namespace {

// Eight bytes at a time: a row is ASCII when no byte has its high bit set.
bool IsAscii(std::string_view text) {
  const char* p = text.data();
  std::size_t n = text.size();
  std::uint64_t high = 0;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, p, 8);
    high |= chunk;
  }
  for (; n > 0; ++p, --n) high |= static_cast<unsigned char>(*p);
  return (high & 0x8080808080808080ULL) == 0;
}

}  // namespace

Output::Utf8Table::Utf8Table() {
  for (int b = 0; b < 256; ++b) {
    std::string s = Cp1252ToUtf8(std::string(1, static_cast<char>(b)));
    length[static_cast<std::size_t>(b)] = static_cast<unsigned char>(s.size());
    std::memcpy(bytes[static_cast<std::size_t>(b)].data(), s.data(), s.size());
  }
}

// The buffer is as large as a pipe holds: larger ones only cost fresh memory,
// which a short run notices.
Output::Output() : buffer_(std::make_unique_for_overwrite<char[]>(kCapacity)) {}

void Output::WriteRow(std::string_view text) {
  // At most three UTF-8 bytes a byte, and the line end. A row of found words
  // (at most 36 of at most 128 bytes) is under 14 KB in UTF-8; a pinned word
  // may be as long as the command line allows, and its row is written alone.
  const std::size_t most = text.size() * 3 + 1;
  if (used_ + most > kCapacity) Flush();
  if (most > kCapacity) {
    std::string row = Cp1252ToUtf8(std::string(text));
    row += '\n';
    if (result_.Ok) result_ = Write(Stream::Out, row.data(), row.size());
    return;
  }
  char* p = buffer_.get() + used_;
  if (IsAscii(text)) {
    // The usual row: one copy.
    std::memcpy(p, text.data(), text.size());
    p += text.size();
  } else {
    for (char c : text) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x80) {
        *p++ = c;
      } else {
        std::memcpy(p, table_.bytes[b].data(), 4);
        p += table_.length[b];
      }
    }
  }
  *p++ = '\n';
  used_ = static_cast<std::size_t>(p - buffer_.get());
}

void Output::Flush() {
  if (result_.Ok && used_ > 0) result_ = Write(Stream::Out, buffer_.get(), used_);
  used_ = 0;
}

}  // namespace kl::cli
