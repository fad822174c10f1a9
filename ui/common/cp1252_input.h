#pragma once
// The program holds its texts in code page 1252, which has no place for most
// of Unicode: a character outside it typed or pasted into a text box would
// become "?" on the way in ("kissaΩ" would run as "kissa?", a dictionary name
// would be stored under another name). Such input is refused where it is
// typed, with a message naming the character.

#include <QString>
#include <QValidator>
#include <optional>

class QLineEdit;

namespace kl {

/// The first character of `text` that code page 1252 cannot hold.
std::optional<char32_t> FirstOutsideCp1252(const QString& text);

/// "Merkkiä U+03A9 (Ω) ei ole merkistössä Windows-1252, joten sitä ei voi käyttää."
QString OutsideCp1252Message(char32_t ch);

/// Refuses any edit of the box that would bring in a character outside code
/// page 1252, and shows the error box naming the character.
void RefuseOutsideCp1252(QLineEdit* edit);

/// The validator behind RefuseOutsideCp1252: the text is Invalid when it holds
/// such a character, and the last one refused is kept for the message.
class Cp1252Validator final : public QValidator {
  Q_OBJECT
public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override;
  /// The character of the last refused text, taken once.
  std::optional<char32_t> TakeRefused();

private:
  mutable std::optional<char32_t> refused_;
};

}  // namespace kl
