/*
 * Converts text between UTF-8 and Windows code page 1252, in which one byte is one character, and
 * lowercases text held in that code page. Both directions pass through a Unicode code point and
 * share one table for bytes 0x80 to 0x9F, so what one direction writes the other reads back.
 * Decoding to UTF-8 cannot fail, while encoding stops at the first malformed sequence or character
 * without a byte and returns no partial text. The line writer's constructor runs the same
 * conversion once per high byte and keeps the results for lookup.
 */
#include "engine/cp1252.h"

#include "engine/line_format.h"

#include <array>
#include <cstring>

namespace kl {
namespace {

// 0x80–0x9F; the rest of code page 1252 is Latin-1.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Decodes one UTF-8 sequence at `pos`; nullopt when it is malformed (overlong
// forms and surrogates included).
std::optional<char32_t> DecodeUtf8(std::string_view s, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  int extra = 0;
  char32_t ch = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, ch = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, ch = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, ch = lead & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  // A sequence needs its lead byte and `extra` more; `pos` moves only on success, so a failed call
  // leaves it at the lead byte.
  if (s.size() - pos <= static_cast<std::size_t>(extra)) return std::nullopt;
  for (int i = 1; i <= extra; ++i) {
    const auto cont = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
    if ((cont & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
    // sign.
    ch = (ch << 6) | (cont & 0x3F);
  }
  // `min` catches overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must reach.
  if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return std::nullopt;
  pos += static_cast<std::size_t>(extra) + 1;
  return ch;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

char32_t Cp1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
  return byte;
}

std::optional<unsigned char> UnicodeToCp1252(char32_t ch) {
  // Code points 0x80 to 0x9F must go through the table: U+0081 is found there, but U+0080 is not,
  // since byte 0x80 means the euro sign.
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<unsigned char>(ch);
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == ch) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

Cp1252Conversion Utf8ToCp1252(std::string_view utf8) {
  Cp1252Conversion result;
  // Enough for the whole result, as each sequence of one to four bytes yields one byte.
  result.Text.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto ch = DecodeUtf8(utf8, pos);
    if (!ch) {
      result.Ok = false;
      result.InvalidUtf8 = true;
      result.Text.clear();
      return result;
    }
    const auto byte = UnicodeToCp1252(*ch);
    if (!byte) {
      result.Ok = false;
      result.Unmappable = *ch;
      result.Text.clear();
      return result;
    }
    result.Text += static_cast<char>(*byte);
  }
  return result;
}

std::string LowerCaseAnsi(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    // 0xD7 is the multiplication sign; adding 0x20 would turn it into the division sign, 0xF7.
    if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7)) {
      c = static_cast<char>(b + 0x20);
    } else if (b == 0x8A || b == 0x8C || b == 0x8E) {  // Š Œ Ž
      c = static_cast<char>(b + 0x10);
    } else if (b == 0x9F) {  // Ÿ
      c = static_cast<char>(0xFF);
    }
  }
  return out;
}

}  // namespace kl

namespace kl {

LineWriter::LineWriter(LineFormat format) : format_(format) {
  for (int b = 0x80; b < 256; ++b) {
    // The longest form here is three bytes, as for 0x80 (E2 82 AC), so each entry of `utf8_` must
    // hold at least that.
    const std::string s = Cp1252ToUtf8(std::string(1, static_cast<char>(b)));
    length_[static_cast<std::size_t>(b)] = static_cast<unsigned char>(s.size());
    std::memcpy(utf8_[static_cast<std::size_t>(b)].data(), s.data(), s.size());
  }
}

}  // namespace kl
