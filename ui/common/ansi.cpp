/*
 * Converts texts between code page 1252 bytes and Qt strings, one byte for one character each way.
 */
#include "common/ansi.h"

#include "engine/cp1252.h"

#include <QList>

namespace kl {

QString FromAnsi(const std::string& text) {
  QString out;
  out.reserve(static_cast<qsizetype>(text.size()));
  for (char c : text)
    out.append(QChar(static_cast<char16_t>(Cp1252ToUnicode(static_cast<unsigned char>(c)))));
  return out;
}

std::string ToAnsi(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  // Goes by whole code points, so a surrogate pair gives one "?", not two.
  for (char32_t ch : text.toUcs4()) {
    const auto byte = UnicodeToCp1252(ch);
    out += byte ? static_cast<char>(*byte) : '?';
  }
  return out;
}

}  // namespace kl
