/*
 * Splits a spin edit into text rules, which need no widget, and the Qt widget that applies them.
 * The line edit's text is the only store of the value: reading parses it afresh, and setting or
 * stepping writes a new text. Every change of the text is announced at once through Changed, while
 * typed_ remembers user typing until Commit announces it through Committed.
 */
#include "common/spinedit.h"

#include <QLineEdit>
#include <algorithm>
#include <limits>

namespace kl {

SpinEditModel SpinEditModel::Bounded(std::int32_t minimum, std::int32_t maximum) {
  return SpinEditModel(true, minimum, maximum);
}

SpinEditModel SpinEditModel::Unbounded() {
  return SpinEditModel(false, std::numeric_limits<std::int32_t>::min(),
                       std::numeric_limits<std::int32_t>::max());
}

std::optional<std::int32_t> SpinEditModel::ParseWhole(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // An empty text or a lone sign holds no digits, so it is not a number.
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    // The check after each digit keeps a long text from overflowing 64 bits. It lets 2147483648
    // pass because "-2147483648" is valid; the range test after the loop refuses it without the
    // minus.
    value = value * 10 + (text[i] - '0');
    // Beyond 32 bits the text is no number of the program's.
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// Looser than ParseWhole, so half-typed texts can stand: an empty text, "-" and even "1-2" pass
// here but give no number.
bool SpinEditModel::IsTypable(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == '+' || c == '-' || (c >= '0' && c <= '9'); });
}

std::int32_t SpinEditModel::Value(const std::string& text) const {
  if (auto value = ParseWhole(text)) return *value;
  return bounded_ ? minimum_ : 0;
}

std::int32_t SpinEditModel::Bound(std::int64_t value) const {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, minimum_, maximum_));
}

std::string SpinEditModel::TextFor(std::int64_t value) const {
  return std::to_string(Bound(value));
}

std::string SpinEditModel::TextAfterFocusOut(const std::string& text) const {
  if (!bounded_) return text;
  auto value = ParseWhole(text);
  // A number in range keeps its spelling, so "007" in a 1 to 36 edit stays, while "40" becomes
  // "36".
  if (!value || (*value >= minimum_ && *value <= maximum_)) return text;
  return TextFor(*value);
}

TRxSpinEdit::TRxSpinEdit(const SpinEditModel& model, QWidget* parent)
    : QAbstractSpinBox(parent), model_(model) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setAccelerated(false);
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
  connect(lineEdit(), &QLineEdit::textChanged, this, &TRxSpinEdit::Changed);
  connect(lineEdit(), &QLineEdit::textEdited, this, [this] { typed_ = true; });
  // Enter, and the focus leaving (after the text has been brought into range).
  connect(this, &QAbstractSpinBox::editingFinished, this, &TRxSpinEdit::Commit);
}

std::int32_t TRxSpinEdit::Value() const {
  return model_.Value(Text().toStdString());
}

void TRxSpinEdit::SetValue(std::int64_t value) {
  const QString text = QString::fromStdString(model_.TextFor(value));
  // Compares texts, not values: setting 7 over "007" rewrites the text and emits both signals.
  if (text == lineEdit()->text()) return;
  SetText(text);
  // Cleared before the signal, so a Commit that follows does not announce the same value again.
  typed_ = false;
  emit Committed();
}

void TRxSpinEdit::Commit() {
  SetText(QString::fromStdString(model_.TextAfterFocusOut(Text().toStdString())));
  if (!typed_) return;
  typed_ = false;
  emit Committed();
}

QString TRxSpinEdit::Text() const {
  return lineEdit()->text();
}

void TRxSpinEdit::SetText(const QString& text) {
  if (text == lineEdit()->text()) return;
  lineEdit()->setText(text);
}

void TRxSpinEdit::stepBy(int steps) {
  // Added in 64 bits, so a step past the 32-bit limits cannot overflow before SetValue clamps it.
  SetValue(std::int64_t{Value()} + steps);
  selectAll();
}

QValidator::State TRxSpinEdit::validate(QString& input, int&) const {
  return SpinEditModel::IsTypable(input.toStdString()) ? QValidator::Acceptable : QValidator::Invalid;
}

QAbstractSpinBox::StepEnabled TRxSpinEdit::stepEnabled() const {
  if (isReadOnly()) return StepNone;
  const std::int32_t value = Value();
  StepEnabled result = StepNone;
  if (value < model_.Maximum()) result |= StepUpEnabled;
  if (value > model_.Minimum()) result |= StepDownEnabled;
  return result;
}

void TRxSpinEdit::focusOutEvent(QFocusEvent* event) {
  // Must precede the base class call, which emits editingFinished and so runs Commit.
  SetText(QString::fromStdString(model_.TextAfterFocusOut(Text().toStdString())));
  QAbstractSpinBox::focusOutEvent(event);
}

}  // namespace kl
