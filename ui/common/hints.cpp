/*
 * The filter sits on the application object and ends a tool-tip request before its widget sees it,
 * if that widget's top-level window is the watched one.
 */
#include "common/hints.h"

#include <QApplication>
#include <QEvent>
#include <QToolTip>
#include <QWidget>

namespace kl {

HintsSwitch::HintsSwitch(QWidget* window) : QObject(window), window_(window) {
  qApp->installEventFilter(this);
}

HintsSwitch::~HintsSwitch() {
  // The application object may already be gone, and its filter list with it.
  if (qApp) qApp->removeEventFilter(this);
}

void HintsSwitch::SetShown(bool shown) {
  shown_ = shown;
  // The filter stops only new requests, so a tip already on screen is taken down here.
  if (!shown && QToolTip::isVisible()) QToolTip::hideText();
}

bool HintsSwitch::eventFilter(QObject* watched, QEvent* event) {
  if (!shown_ && event->type() == QEvent::ToolTip && watched->isWidgetType() && window_ &&
      static_cast<QWidget*>(watched)->window() == window_) {
    return true;
  }
  return QObject::eventFilter(watched, event);
}

QString HintText(const char* utf8) {
  QString text = QString::fromUtf8(utf8);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

}  // namespace kl
