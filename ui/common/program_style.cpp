#include "common/program_style.h"

#include <QProxyStyle>
#include <QStyleFactory>

namespace kl {
namespace {

class ProgramStyle final : public QProxyStyle {
public:
  ProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows"))) {}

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
