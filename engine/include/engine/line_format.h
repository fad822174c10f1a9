#pragma once
// How an anagram's line is written where it leaves the program: as the
// search makes it (code page 1252, no line end), or converted to UTF-8 and
// ended by a line feed, as the tool prints it. One writer does it, for the
// tool's output and for the search's threads, which write their lines so
// ahead while the run's thread only passes the finished blocks on: both give
// the same bytes, and a line's text (its words and what joins them) is made
// in one place before it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kl {

/// The bytes of a written line.
struct LineFormat {
  bool Utf8 = false;      ///< converted from code page 1252 to UTF-8
  bool LineFeed = false;  ///< "\n" after each line
  bool Plain() const { return !Utf8 && !LineFeed; }
  bool operator==(const LineFormat&) const = default;
};

/// The tool's lines: UTF-8, each ended by a line feed (on Windows too).
inline constexpr LineFormat kUtf8Lines{true, true};

/// Writes lines in one LineFormat.
class LineWriter {
public:
  /// Bytes a Write may touch past the end it returns.
  static constexpr std::size_t kSlack = 4;

  explicit LineWriter(LineFormat format);

  LineFormat Format() const { return format_; }
  /// The most bytes a line of `length` code page 1252 bytes takes when written.
  std::size_t Most(std::size_t length) const {
    return length * (format_.Utf8 ? 3 : 1) + (format_.LineFeed ? 1 : 0);
  }
  /// Writes `text` at `out`, which has room for Most(text.size()) + kSlack
  /// bytes; returns the end of what it wrote.
  char* Write(std::string_view text, char* out) const {
    const char* p = text.data();
    std::size_t n = text.size();
    if (!format_.Utf8) {
      std::memcpy(out, p, n);
      out += n;
    } else {
      // Eight bytes at a time while they are ASCII (most of a line, also in Finnish).
      for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, p, 8);
        if ((chunk & 0x8080808080808080ULL) == 0) {
          std::memcpy(out, p, 8);
          out += 8;
        } else {
          out = Convert(p, 8, out);
        }
      }
      out = Convert(p, n, out);
    }
    if (format_.LineFeed) *out++ = '\n';
    return out;
  }

private:
  char* Convert(const char* p, std::size_t n, char* out) const {
    for (const char* end = p + n; p != end; ++p) {
      const auto b = static_cast<unsigned char>(*p);
      if (b < 0x80) {
        *out++ = *p;
      } else {
        std::memcpy(out, utf8_[b].data(), 4);
        out += length_[b];
      }
    }
    return out;
  }

  LineFormat format_;
  // The UTF-8 form of every code page 1252 byte at or above 0x80, made once.
  std::array<std::array<char, 4>, 256> utf8_{};
  std::array<unsigned char, 256> length_{};
};

}  // namespace kl
