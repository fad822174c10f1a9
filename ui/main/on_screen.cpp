#include "main/on_screen.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <vector>

#include "main/form_placement.h"

namespace kl {

OnScreenKeeper::OnScreenKeeper(QObject* parent) : QObject(parent) {
  qApp->installEventFilter(this);
}

// The native window's show: after the widget's own showEvent, where a dialog
// centres itself over its parent, and before the window is mapped.
bool OnScreenKeeper::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && watched->isWindowType()) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->windowHandle() != watched) continue;
      const Qt::WindowType type = widget->windowType();
      if ((type == Qt::Window || type == Qt::Dialog || type == Qt::SplashScreen) &&
          !qobject_cast<QMainWindow*>(widget))
        KeepWholeOnScreen(widget);
      break;
    }
  }
  return QObject::eventFilter(watched, event);
}

QMargins FrameMarginsOrGuess(const QWidget* window) {
  QMargins margins = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
  if (margins.isNull()) margins = QMargins(8, 32, 8, 8);
  return margins;
}

void KeepWholeOnScreen(QWidget* window) {
  const QMargins margins = FrameMarginsOrGuess(window);
  const QRect frame = window->geometry().marginsAdded(margins);
  const QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (!screen) screen = window->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const StoredPosition placed =
      OntoScreen(StoredPosition{frame.left(), frame.top()}, frame.width(), frame.height(),
                 {DesktopRect{area.left(), area.top(), area.width(), area.height()}});
  if (placed == StoredPosition{frame.left(), frame.top()}) return;
  // A window's move() places its frame once the frame is known and its inner
  // window before: the inner window goes inside the frame's place either way.
  const QPoint inner(placed.Left + margins.left(), placed.Top + margins.top());
  window->move(inner - (window->geometry().topLeft() - window->pos()));
}

}  // namespace kl
