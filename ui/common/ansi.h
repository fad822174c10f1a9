#pragma once
// The program holds its texts as code page 1252 bytes; Qt holds Unicode.
// These two functions are the only crossing between them.

#include <QString>
#include <string>

namespace kl {

/// Code page 1252 bytes to a QString.
QString FromAnsi(const std::string& text);

/// A QString to code page 1252 bytes; a character that code page 1252 cannot
/// hold becomes "?", as the system's conversion does.
std::string ToAnsi(const QString& text);

}  // namespace kl
