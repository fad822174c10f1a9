#pragma once
// The font combo box of the settings dialog: the screen's font families,
// sorted, not editable. A name is selected without regard to case; a name that
// matches no family leaves the box empty.
//
// Qt shows a family the system substitutes under another name, so a stored
// name such as "Arial" may have no item of its own. As long as the user has not
// picked an item, the box reads back the name it was given, so that opening
// the dialog and pressing OK does not lose a stored font.

#include <QComboBox>
#include <QStringList>

namespace kl {

/// The screen's font families sorted by name, case ignored.
QStringList ScreenFontFamilies();

class TFontComboBox final : public QComboBox {
  Q_OBJECT
public:
  explicit TFontComboBox(QWidget* parent = nullptr);

  /// Selects the family that matches `name` without regard to case, or nothing.
  void SetFontName(const QString& name);
  /// The selected family as listed; the name given to SetFontName while the
  /// user has picked nothing and no family matched it.
  QString FontName() const;

private:
  QString given_;
  bool picked_ = false;
};

}  // namespace kl
