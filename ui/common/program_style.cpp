#include "common/program_style.h"

#include <QProxyStyle>
#include <QStyleFactory>

namespace kl {
namespace {

// On Windows the system's own look; elsewhere Qt's Windows style, whose group
// titles sit on their frames as the windows were laid out.
QStyle* BaseStyle() {
#ifdef Q_OS_WIN
  if (QStyle* vista = QStyleFactory::create(QStringLiteral("windowsvista"))) return vista;
#endif
  return QStyleFactory::create(QStringLiteral("Windows"));
}

class ProgramStyle final : public QProxyStyle {
public:
  ProgramStyle() : QProxyStyle(BaseStyle()) {}

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

QStyle* CreateProgramStyle() {
  return new ProgramStyle;
}

}  // namespace kl
