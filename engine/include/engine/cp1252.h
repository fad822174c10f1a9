#pragma once
// Code page 1252, the program's single-byte character set, and its
// conversions to and from UTF-8 (the terminal's and the window's text).

#include <optional>
#include <string>
#include <string_view>

namespace kl {

/// The Unicode character of one code page 1252 byte. The five bytes that code
/// page 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
/// control of the same value, as Windows does, so every byte survives a round trip.
char32_t Cp1252ToUnicode(unsigned char byte);

/// The code page 1252 byte of a Unicode character, or nullopt when it has none.
std::optional<unsigned char> UnicodeToCp1252(char32_t ch);

/// Appends the UTF-8 form of one Unicode character.
void AppendUtf8(std::string& out, char32_t ch);

/// Converts code page 1252 bytes to UTF-8.
std::string Cp1252ToUtf8(std::string_view text);

/// Result of converting UTF-8 to code page 1252.
struct Cp1252Conversion {
  std::string Text;  ///< the converted bytes, when Ok
  bool Ok = true;
  char32_t Unmappable = 0;   ///< the first character without a code page 1252 form
  bool InvalidUtf8 = false;  ///< the input was not valid UTF-8
};

/// Converts UTF-8 to code page 1252; fails on the first character that code
/// page 1252 cannot hold, or on malformed UTF-8.
Cp1252Conversion Utf8ToCp1252(std::string_view utf8);

/// The system's locale-aware lower-casing of code page 1252 text, as Windows
/// does it for a Finnish user: A–Z, À–Þ (except ×), Š, Œ, Ž and Ÿ fold.
std::string LowerCaseAnsi(std::string_view text);

}  // namespace kl
