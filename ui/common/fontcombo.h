#pragma once
// The font combo box of the settings dialog: the screen's font families, each
// once under its plain name, sorted, not editable. A name is selected without
// regard to case.
//
// A stored name that is not a font of this screen (the defaults "MS Sans
// Serif" and "Arial" on most desktops but Windows) shows the font that the
// window draws in its place, so the box is not empty. As long as the user has
// not picked an item, the box reads back the name it was given, so that
// opening the dialog and pressing OK does not rewrite a stored font.

#include <QComboBox>
#include <QStringList>

namespace kl {

/// A family's name without the foundry Qt adds when several foundries
/// provide it: "C059 [urw]" is "C059".
QString PlainFamilyName(const QString& family);

/// The screen's font families by their plain names, each once, sorted by
/// name, case ignored.
QStringList ScreenFontFamilies();

class TFontComboBox final : public QComboBox {
  Q_OBJECT
public:
  explicit TFontComboBox(QWidget* parent = nullptr);

  /// Selects the family that matches `name` without regard to case, or else
  /// the family drawn in its place, or nothing.
  void SetFontName(const QString& name);
  /// The selected family as listed; the name given to SetFontName while the
  /// user has picked nothing and no family matched it.
  QString FontName() const;

private:
  QString given_;
  bool picked_ = false;
  bool standIn_ = false;  // the selection stands in for a name not listed
};

}  // namespace kl
