/*
 * Keeps characters outside code page 1252 out of text boxes. The validator refuses the edit and
 * remembers the character; the box's inputRejected signal then fetches it for the message.
 */
#include "common/cp1252_input.h"

#include <QLineEdit>
#include <utility>

#include "common/messages.h"
#include "engine/cp1252.h"

namespace kl {

std::optional<char32_t> FirstOutsideCp1252(const QString& text) {
  for (char32_t ch : text.toUcs4()) {
    if (!UnicodeToCp1252(ch)) return ch;
  }
  return std::nullopt;
}

QString OutsideCp1252Message(char32_t ch) {
  // U+03A9 gives "3a9", then "3A9", then "03A9"; longer codes keep all their digits.
  const QString code = QString::number(static_cast<uint>(ch), 16).toUpper().rightJustified(4, u'0');
  return QStringLiteral("Merkkiä U+%1 (%2) ei ole merkistössä Windows-1252, joten sitä ei voi käyttää.")
      .arg(code, QString::fromUcs4(&ch, 1));
}

QValidator::State Cp1252Validator::validate(QString& input, int&) const {
  if (auto ch = FirstOutsideCp1252(input)) {
    refused_ = ch;
    return Invalid;
  }
  return Acceptable;
}

std::optional<char32_t> Cp1252Validator::TakeRefused() {
  // Emptied on reading, so a rejection with another cause does not name an old character.
  return std::exchange(refused_, std::nullopt);
}

void RefuseOutsideCp1252(QLineEdit* edit) {
  // A child of the box, so it lives as long as the box and its connection.
  auto* validator = new Cp1252Validator(edit);
  edit->setValidator(validator);
  QObject::connect(edit, &QLineEdit::inputRejected, validator, [edit, validator] {
    if (auto ch = validator->TakeRefused()) ShowErrorMessage(edit->window(), OutsideCp1252Message(*ch));
  });
}

}  // namespace kl
