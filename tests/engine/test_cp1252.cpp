/*
 * Checks the conversions between code page 1252 and UTF-8 in both directions, the ways the
 * conversion back can fail, and the lower-casing of code page 1252 bytes.
 */
#include <gtest/gtest.h>

#include "engine/cp1252.h"

namespace kl {
namespace {

TEST(Cp1252, EveryByteSurvivesTheRoundTripThroughUtf8) {
  // Bytes that code page 1252 leaves undefined, such as 0x81, are in the range too, so each byte
  // needs a UTF-8 form of its own.
  for (int b = 1; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const auto back = Utf8ToCp1252(Cp1252ToUtf8(byte));
    ASSERT_TRUE(back.Ok) << b;
    EXPECT_EQ(back.Text, byte) << b;
  }
}

TEST(Cp1252, FinnishLettersAndTheEuroSign) {
  EXPECT_EQ(Cp1252ToUtf8("\xE4\xF6\xE5\x80"), "\u00E4\u00F6\u00E5\u20AC");
  const auto back = Utf8ToCp1252("Äiti €");
  ASSERT_TRUE(back.Ok);
  EXPECT_EQ(back.Text, "\xC4iti \x80");
}

TEST(Cp1252, RefusesWhatItCannotHold) {
  const auto cyrillic = Utf8ToCp1252("a\u0416b");
  EXPECT_FALSE(cyrillic.Ok);
  EXPECT_EQ(cyrillic.Unmappable, U'\u0416');
  // 0xC3 opens a two-byte sequence, and the text ends before the second byte.
  const auto broken = Utf8ToCp1252("a\xC3");
  EXPECT_FALSE(broken.Ok);
  EXPECT_TRUE(broken.InvalidUtf8);
  EXPECT_FALSE(Utf8ToCp1252("\xED\xA0\x80").Ok);  // a surrogate
  EXPECT_FALSE(Utf8ToCp1252("\xC0\xAF").Ok);      // an overlong form
}

TEST(Cp1252, LowerCaseAnsiFoldsLikeTheFinnishSystem) {
  EXPECT_EQ(LowerCaseAnsi("KISSA"), "kissa");
  EXPECT_EQ(LowerCaseAnsi("\xC4\xD6\xC5"), "\xE4\xF6\xE5");          // ÄÖÅ
  EXPECT_EQ(LowerCaseAnsi("\x8A\x8C\x8E\x9F"), "\x9A\x9C\x9E\xFF");  // ŠŒŽŸ
  EXPECT_EQ(LowerCaseAnsi("\xD7\xDF"), "\xD7\xDF");                  // × and ß stay
  EXPECT_EQ(LowerCaseAnsi("a-1 \xE4"), "a-1 \xE4");
}

}  // namespace
}  // namespace kl
