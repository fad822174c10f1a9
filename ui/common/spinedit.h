#pragma once
// The spin edits of the program's windows. Both kinds keep the text the user
// typed as it stands and read a value from it, which QSpinBox's own validation
// would not allow: the four limits of the main window (1 to 36, a text that is
// not a whole number counting as 1) and the unbounded size boxes of the settings
// dialog (a text that is not an integer reading as 0).

#include <QAbstractSpinBox>
#include <cstdint>
#include <optional>
#include <string>

namespace kl {

/// The text rules of one spin edit, free of any widget.
class SpinEditModel final {
public:
  /// A bounded edit: values are brought into [minimum, maximum] when set and
  /// when the edit loses the focus; an unreadable text counts as the minimum.
  static SpinEditModel Bounded(std::int32_t minimum, std::int32_t maximum);
  /// An edit without bounds; an unreadable text counts as 0.
  static SpinEditModel Unbounded();

  /// The text read as a whole number, when it is one (an optional sign, then
  /// digits, within 32 bits).
  static std::optional<std::int32_t> ParseWhole(const std::string& text);
  /// Whether a text may stand in the edit while the user types: signs and digits only.
  static bool IsTypable(const std::string& text);

  std::int32_t Value(const std::string& text) const;
  /// The value brought into range (unchanged for an unbounded edit).
  std::int32_t Bound(std::int64_t value) const;
  /// The text to show for a value set by the program.
  std::string TextFor(std::int64_t value) const;
  /// The text after the edit has lost the focus: a typed number outside the
  /// range is brought into it; any other text stays as typed.
  std::string TextAfterFocusOut(const std::string& text) const;

  bool IsBounded() const { return bounded_; }
  std::int32_t Minimum() const { return minimum_; }
  std::int32_t Maximum() const { return maximum_; }

private:
  SpinEditModel(bool bounded, std::int32_t minimum, std::int32_t maximum)
      : bounded_(bounded), minimum_(minimum), maximum_(maximum) {}
  bool bounded_;
  std::int32_t minimum_;
  std::int32_t maximum_;
};

/// The spin edit widget: whole numbers, step 1 by its buttons and the arrow
/// keys, text right-aligned. `Changed` is emitted on every change of the text,
/// typed, stepped or set; setting the text it already has is no change.
/// `Committed` is emitted when a value is meant as given: a value set or
/// stepped, and a typed text once the typing is over (Enter, the focus
/// leaving, or Commit), never for a number half typed.
class TRxSpinEdit final : public QAbstractSpinBox {
  Q_OBJECT
public:
  TRxSpinEdit(const SpinEditModel& model, QWidget* parent = nullptr);

  std::int32_t Value() const;
  /// Sets a value, first brought into range.
  void SetValue(std::int64_t value);
  QString Text() const;
  /// Sets the text as it is (tests and the program's own typing).
  void SetText(const QString& text);
  /// Ends the typing: a typed number outside the range is brought into it,
  /// and `Committed` is emitted when a text was typed since the last commit.
  void Commit();
  const SpinEditModel& Model() const { return model_; }

  void stepBy(int steps) override;
  QValidator::State validate(QString& input, int& pos) const override;

signals:
  void Changed();
  void Committed();

protected:
  StepEnabled stepEnabled() const override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  SpinEditModel model_;
  bool typed_ = false;  // a text typed and not yet committed
};

}  // namespace kl
