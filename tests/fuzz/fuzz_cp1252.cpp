// Code page 1252 conversions on arbitrary bytes: every byte survives the trip
// to UTF-8 and back, any UTF-8 that converts comes back unchanged, and the
// lower-casing keeps the length and leaves nothing to fold.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/cp1252.h"
#include "model.h"

using kl::model::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // As code page 1252 bytes.
  const std::string utf8 = kl::Cp1252ToUtf8(bytes);
  const auto back = kl::Utf8ToCp1252(utf8);
  Check(back.Ok && !back.InvalidUtf8, "Cp1252ToUtf8 output does not convert back");
  Check(back.Text == bytes, "Cp1252 -> UTF-8 -> Cp1252 is not the identity");
  for (char c : bytes) {
    const auto ch = kl::Cp1252ToUnicode(static_cast<unsigned char>(c));
    Check(kl::UnicodeToCp1252(ch) == static_cast<unsigned char>(c), "byte does not map back");
  }

  // As UTF-8 (often malformed).
  const auto conv = kl::Utf8ToCp1252(bytes);
  if (conv.Ok) {
    Check(!conv.InvalidUtf8 && conv.Unmappable == 0, "Ok result carries an error");
    Check(conv.Text.size() <= bytes.size(), "conversion grew the text");
    Check(kl::Cp1252ToUtf8(conv.Text) == bytes, "UTF-8 -> Cp1252 -> UTF-8 is not the identity");
  } else {
    Check(conv.Text.empty(), "failed conversion left text");
    Check(conv.InvalidUtf8 != (conv.Unmappable != 0), "failure must be either malformed or unmappable");
    if (!conv.InvalidUtf8) Check(!kl::UnicodeToCp1252(conv.Unmappable), "named character does map");
  }

  // Lower-casing.
  const std::string lower = kl::LowerCaseAnsi(bytes);
  Check(lower.size() == bytes.size(), "LowerCaseAnsi changed the length");
  Check(kl::LowerCaseAnsi(lower) == lower, "LowerCaseAnsi is not idempotent");
  for (std::size_t i = 0; i < lower.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const auto l = static_cast<unsigned char>(lower[i]);
    Check(!(l >= 'A' && l <= 'Z'), "A-Z left after LowerCaseAnsi");
    if (b >= 'a' && b <= 'z') Check(l == b, "LowerCaseAnsi changed a lower-case letter");
    if (b < 'A' || (b > 'Z' && b < 0x80)) Check(l == b, "LowerCaseAnsi changed a non-letter ASCII byte");
  }
  return 0;
}
