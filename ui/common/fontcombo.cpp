#include "common/fontcombo.h"

#include <QFontDatabase>
#include <algorithm>

namespace kl {

QStringList ScreenFontFamilies() {
  QStringList families;
  for (const QString& family : QFontDatabase::families()) {
    if (!QFontDatabase::isPrivateFamily(family)) families.append(family);
  }
  std::sort(families.begin(), families.end(), [](const QString& a, const QString& b) {
    const int byCase = a.compare(b, Qt::CaseInsensitive);
    return byCase != 0 ? byCase < 0 : a < b;
  });
  families.removeDuplicates();
  return families;
}

TFontComboBox::TFontComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  setMaxVisibleItems(12);
  addItems(ScreenFontFamilies());
  setCurrentIndex(-1);
  connect(this, &QComboBox::activated, this, [this](int) { picked_ = true; });
}

void TFontComboBox::SetFontName(const QString& name) {
  given_ = name;
  picked_ = false;
  // MatchFixedString compares without regard to case.
  setCurrentIndex(findText(name, Qt::MatchFixedString));
}

QString TFontComboBox::FontName() const {
  if (currentIndex() >= 0) return currentText();
  return picked_ ? QString() : given_;
}

}  // namespace kl
