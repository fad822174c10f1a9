// The REGEDIT4 text of the registry file: every type and escape survives a
// write and a read, the text is the one regedit writes, and what cannot be
// understood is refused as a whole.
#include <gtest/gtest.h>

#include "settings/registry_file.h"

namespace kl {
namespace {

// Takes a string_view so that callers can give an explicit length wherever the data holds a zero
// byte: a bare literal ends at its first zero and brings no terminator, so "abc" gives three
// bytes, while ("y\0", 2) gives the text with its terminator.
RegistryValue Bytes(std::uint32_t type, std::string_view bytes) {
  return {type, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

RegFile EveryKind() {
  std::string longBinary;
  // Runs past 255 so that the cast wraps: the bytes 0 to 255 all occur, then 0 to 43 again, and
  // the hex list is far too long for one line.
  for (int i = 0; i < 300; ++i) longBinary.push_back(static_cast<char>(i));
  RegFile f;
  // Each entry is a separate risk to the round trip. "Empty" holds one zero byte and "NoData"
  // holds none, so the two must not end up as the same text; "NoTerminator", "InnerZero" and
  // "LineBreak" hold text that plain quotes cannot carry unchanged. The name "=[x]@;" is made of
  // characters that mean something elsewhere in the format, and the empty name is the key's
  // default value.
  f.Keys.push_back({"HKEY_CURRENT_USER\\Software\\KirjainLaari",
                    {
                        {"Sanasto", Bytes(kRegSz, std::string_view("suomi.dic\0", 10))},
                        {"Quotes \"and\" \\slashes\\", Bytes(kRegSz, std::string_view("a\"b\\c\\\0", 7))},
                        {"Finnish", Bytes(kRegSz, std::string_view("\xE4\xF6\xE5\xC4\xD6\xC5\x80\0", 8))},
                        {"Empty", Bytes(kRegSz, std::string_view("\0", 1))},
                        {"NoTerminator", Bytes(kRegSz, "abc")},
                        {"NoData", Bytes(kRegSz, "")},
                        {"InnerZero", Bytes(kRegSz, std::string_view("ab\0cd\0", 6))},
                        {"LineBreak", Bytes(kRegSz, std::string_view("a\r\nb\0", 5))},
                        {"NormPos(1920x1080)", Bytes(kRegSz, std::string_view("140,100,625,570\0", 16))},
                        {"Expand", Bytes(kRegExpandSz, std::string_view("%APPDATA%\\x\0", 12))},
                        {"Binary", Bytes(kRegBinary, longBinary)},
                        {"EmptyBinary", Bytes(kRegBinary, "")},
                        {"Dword", Bytes(kRegDword, std::string_view("\x0c\0\0\x80", 4))},
                        {"ShortDword", Bytes(kRegDword, "\x01\x02")},
                        {"Multi", Bytes(kRegMultiSz, std::string_view("a\0b\0\0", 5))},
                        {"Qword", Bytes(kRegQword, std::string_view("\1\2\3\4\5\6\7\x08", 8))},
                        {"None", Bytes(kRegNone, "")},
                        {"Odd type", Bytes(0xfedcba98u, "\xff")},
                        {"", Bytes(kRegSz, std::string_view("default\0", 8))},
                        {"=[x]@;", Bytes(kRegDword, std::string_view("\0\0\0\0", 4))},
                    }});
  // A key without values must come back too, not only as the parent of the key after it.
  f.Keys.push_back({"HKEY_CURRENT_USER\\Software\\Other", {}});
  f.Keys.push_back(
      {"HKEY_CURRENT_USER\\Software\\Other\\Sub key", {{"x", Bytes(kRegSz, std::string_view("y\0", 2))}}});
  return f;
}

TEST(RegistryFileFormat, EveryTypeAndEscapeSurvivesARoundTrip) {
  RegFile f = EveryKind();
  std::string text = FormatRegFile(f);
  auto back = ParseRegFile(text);
  // Must stop the test here, because the next check dereferences the result.
  ASSERT_TRUE(back.has_value()) << text;
  EXPECT_EQ(*back, f) << text;
  // CR LF everywhere, as regedit writes, and no line longer than regedit's wrap.
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    // Stops the test before i - 1 could wrap below zero on a line feed at the very start.
    ASSERT_GT(i, 0u);
    EXPECT_EQ(text[i - 1], '\r') << "at byte " << i;
    // The length counts the CR but not the LF, so 81 allows 80 visible characters.
    EXPECT_LE(i - start, 81u) << text.substr(start, i - start);
    start = i + 1;
  }
}

TEST(RegistryFileFormat, WritesWhatRegeditWrites) {
  RegFile f;
  f.Keys.push_back({"HKEY_CURRENT_USER\\Software\\KirjainLaari",
                    {{"Sanasto", Bytes(kRegSz, std::string_view("k\xE4\xE4nn\xF6s \"x\"\\y.dic\0", 18))},
                     {"Luodut", Bytes(kRegDword, std::string_view("\x0c\0\0\0", 4))},
                     {"Polku", Bytes(kRegExpandSz, std::string_view("%A%\0", 4))},
                     {"Kuva", Bytes(kRegBinary, "\x01\xab")},
                     {"Lista", Bytes(kRegMultiSz, std::string_view("a\0\0", 3))},
                     {"", Bytes(kRegSz, std::string_view("\0", 1))}}});
  // Quoted text drops its terminator, but the hex forms keep it: "%A%" ends in 00. The dword's
  // bytes 0c 00 00 00 are stored lowest first and printed highest first, as 0000000c. Bytes above
  // 7F go out raw, and the empty name becomes @.
  EXPECT_EQ(FormatRegFile(f),
            "REGEDIT4\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\KirjainLaari]\r\n"
            "\"Sanasto\"=\"k\xE4\xE4nn\xF6s \\\"x\\\"\\\\y.dic\"\r\n"
            "\"Luodut\"=dword:0000000c\r\n"
            "\"Polku\"=hex(2):25,41,25,00\r\n"
            "\"Kuva\"=hex:01,ab\r\n"
            "\"Lista\"=hex(7):61,00,00\r\n"
            "@=\"\"\r\n"
            "\r\n");
}

TEST(RegistryFileFormat, ReadsWhatRegeditAndEditorsLeave) {
  // LF line ends, comments, blank lines, upper-case hex, a wrapped list with
  // spaces, a value given twice and a key given twice in other case.
  auto f = ParseRegFile(
      "\nREGEDIT4\n\n; a comment\n[HKEY_CURRENT_USER\\Software\\KirjainLaari]\n"
      "\"A\"=dword:FFFFFFFF\n"
      "\"B\"=hex(2):25,41,\\\n  25, 00\n"
      "\"a\"=\"again\"\n"
      "[hkey_current_user\\software\\kirjainlaari]\n"
      "\"C\" = \"c\"\n");
  ASSERT_TRUE(f.has_value());
  // The two headers differ only in case, so they name one key, and "C" joins the values already
  // there.
  ASSERT_EQ(f->Keys.size(), 1u);
  const auto& values = f->Keys[0].Values;
  // Four value lines give three values, because "a" replaces "A".
  ASSERT_EQ(values.size(), 3u);
  // The replaced value keeps its first place and spelling, while its type and data come from the
  // later line.
  EXPECT_EQ(values[0].first, "A");
  EXPECT_EQ(values[0].second, Bytes(kRegSz, std::string_view("again\0", 6)));
  EXPECT_EQ(values[1].second, Bytes(kRegExpandSz, std::string_view("%A%\0", 4)));
  EXPECT_EQ(values[2].second, Bytes(kRegSz, std::string_view("c\0", 2)));
}

// The pair is the case's name, which becomes part of the test name, and the text to refuse.
class UnparsableRegistryFile : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

// A case that starts with a value line is read below a good header and key.
const char kKey[] = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\KirjainLaari]\r\n";

TEST_P(UnparsableRegistryFile, IsRefused) {
  std::string text = GetParam().second;
  // Without this prefix a value line would be refused for its missing header, and the fault the
  // case is about would never be reached.
  if (text.starts_with('"')) text = kKey + text;
  EXPECT_FALSE(ParseRegFile(text).has_value()) << text;
}

// Deletions, [-key] and "A"=-, are regedit syntax but are refused like the malformed cases.
// "DwordTooLong" has nine digits where eight fit, and "BadHexByte" has a byte of one digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnparsableRegistryFile,
    ::testing::Values(
        std::pair{"Empty", ""}, std::pair{"NoHeader", "[HKEY_CURRENT_USER\\Software]\r\n"},
        std::pair{"Version5Header", "Windows Registry Editor Version 5.00\r\n"},
        std::pair{"ValueBeforeAnyKey", "REGEDIT4\r\n\"A\"=\"b\"\r\n"},
        std::pair{"KeyDeletion", "REGEDIT4\r\n[-HKEY_CURRENT_USER\\Software]\r\n"},
        std::pair{"UnclosedKey", "REGEDIT4\r\n[HKEY_CURRENT_USER\r\n"},
        std::pair{"ValueDeletion", "\"A\"=-\r\n"}, std::pair{"UnclosedText", "\"A\"=\"b\r\n"},
        std::pair{"UnknownEscape", "\"A\"=\"b\\n\"\r\n"}, std::pair{"TextThenGarbage", "\"A\"=\"b\" c\r\n"},
        std::pair{"DwordTooLong", "\"A\"=dword:123456789\r\n"},
        std::pair{"DwordNotHex", "\"A\"=dword:12g4\r\n"}, std::pair{"BadHexByte", "\"A\"=hex:1,02\r\n"},
        std::pair{"BadHexType", "\"A\"=hex(z):00\r\n"}, std::pair{"ContinuationAtEnd", "\"A\"=hex:00,\\\r\n"},
        std::pair{"NoEquals", "\"A\" \"b\"\r\n"}, std::pair{"Garbage", "this is not a registry file\r\n"}),
    [](const auto& info) { return std::string(info.param.first); });

}  // namespace
}  // namespace kl
