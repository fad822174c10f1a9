/*
 * Offers the screen's fonts in a drop-down list and remembers a name that is not among them.
 * SetFontName shows the nearest match, and FontName gives the original name back until the user
 * picks an entry.
 */
#include "common/fontcombo.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace kl {

QString PlainFamilyName(const QString& family) {
  // Qt names a family that several foundries provide "Family [foundry]".
  const qsizetype bracket = family.lastIndexOf(QStringLiteral(" ["));
  // "Sans [abc]" has its bracket at 4 and becomes "Sans"; a bracket at the very start does not
  // count, so the result is not empty.
  if (bracket > 0 && family.endsWith(u']')) return family.left(bracket);
  return family;
}

QStringList ScreenFontFamilies() {
  QStringList families;
  for (const QString& family : QFontDatabase::families()) {
    if (!QFontDatabase::isPrivateFamily(family)) families.append(PlainFamilyName(family));
  }
  std::sort(families.begin(), families.end(), [](const QString& a, const QString& b) {
    const int byCase = a.compare(b, Qt::CaseInsensitive);
    // Names that differ just in case are ordered by a second, exact comparison, which keeps the
    // order definite.
    return byCase != 0 ? byCase < 0 : a < b;
  });
  // Needed after the foundry is cut off: one family from two foundries now appears twice.
  families.removeDuplicates();
  return families;
}

namespace {

// The mark of a scalable (TrueType-like) font: two overlapping T letters.
QIcon TrueTypeMark() {
  QPixmap mark(16, 12);
  mark.fill(Qt::transparent);
  QPainter painter(&mark);
  QFont font(QStringLiteral("DejaVu Serif"));
  font.setPixelSize(11);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(128, 128, 128));
  painter.drawText(QRect(0, 0, 11, 12), Qt::AlignCenter, QStringLiteral("T"));
  painter.setPen(Qt::black);
  painter.drawText(QRect(5, 1, 11, 12), Qt::AlignCenter, QStringLiteral("T"));
  return QIcon(mark);
}

}  // namespace

TFontComboBox::TFontComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  setMaxVisibleItems(12);
  setIconSize(QSize(16, 12));
  const QIcon trueType = TrueTypeMark();
  for (const QString& family : ScreenFontFamilies()) {
    if (QFontDatabase::isSmoothlyScalable(family)) {
      addItem(trueType, family);
    } else {
      addItem(family);
    }
  }
  // Adding the first item selects it; this leaves the box empty until a name is set.
  setCurrentIndex(-1);
  // The activated signal comes from the user's choice, not from setCurrentIndex, so SetFontName
  // does not set the mark.
  connect(this, &QComboBox::activated, this, [this](int) { picked_ = true; });
}

void TFontComboBox::SetFontName(const QString& name) {
  given_ = name;
  picked_ = false;
  // MatchFixedString compares without regard to case.
  int index = findText(name, Qt::MatchFixedString);
  standIn_ = false;
  if (index < 0 && !name.isEmpty()) {
    // Not a font of this screen: the one the window draws in its place.
    index = findText(PlainFamilyName(QFontInfo(QFont(name)).family()), Qt::MatchFixedString);
    // Marks that the entry shown is not the name that was given.
    standIn_ = index >= 0;
  }
  setCurrentIndex(index);
}

QString TFontComboBox::FontName() const {
  if (picked_) return currentIndex() >= 0 ? currentText() : QString();
  if (currentIndex() >= 0 && !standIn_) return currentText();
  return given_;
}

}  // namespace kl
