// The main window's frame brought back and stored (see window_placement.h).

#include "main/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <optional>
#include <vector>

#include "main/form_placement.h"
#include "main/on_screen.h"

namespace kl {

// The window system is asked to put the frame there, since the frame's size
// is not known before the window manager has framed the window: placing the
// inner window instead would move the window up by its title bar at every start.
void PlaceFrame(QWidget& window, const QWidget& clientArea, Registry& registry) {
  // The stored size first, as far as the screen has room for it.
  if (const std::optional<StoredSize> stored = RestoreSize(registry)) {
    QSize client(stored->Width, stored->Height);
    if (const QScreen* screen = window.screen()) {
      const QMargins margins = FrameMarginsOrGuess(&window);
      const int menu = window.size().height() - clientArea.height();
      const QSize room = screen->availableGeometry().size().shrunkBy(margins) - QSize(0, menu);
      client = client.boundedTo(room);
    }
    client = client.expandedTo(clientArea.minimumSize());
    window.resize(window.size() + client - clientArea.size());
  }
  StoredPosition position{kLaidOutLeft, kLaidOutTop};
  if (const QScreen* screen = window.screen()) {
    const QSize size = screen->geometry().size();
    const int ppi = static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
    if (auto stored = RestorePlacement(registry, size.width(), size.height(), ppi)) position = *stored;
  }
  std::vector<DesktopRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->availableGeometry();
    screens.push_back(DesktopRect{area.left(), area.top(), area.width(), area.height()});
  }
  // Before the window manager has framed the window its frame is not known:
  // room is left for a frame larger than most, so that a window brought back
  // onto a screen lies on it whole.
  const QSize frame = window.size().grownBy(FrameMarginsOrGuess(&window));
  position = OntoScreen(position, frame.width(), frame.height(), screens);
  window.move(position.Left, position.Top);
  if (QWindow* handle = window.windowHandle()) {
    // The window's own size first, so that showing it does not set its
    // geometry again, which would place the inner window after all.
    handle->resize(window.size());
    handle->setFramePosition(QPoint(position.Left, position.Top));
  }
}

void SaveWindowPlacement(const QWidget& window, const QWidget& clientArea, Registry& registry, bool visible) {
  WindowPlacement placement;
  const QRect frame = window.frameGeometry();
  placement.Left = frame.left();
  placement.Top = frame.top();
  placement.Right = frame.left() + frame.width();
  placement.Bottom = frame.top() + frame.height();
  placement.Minimized = window.isMinimized();
  // The normal state's size, also of a maximised window.
  const QSize client = window.normalGeometry().size() - (window.size() - clientArea.size());
  const bool normal = !window.isMaximized() && !window.isMinimized();
  placement.ClientWidth = normal ? clientArea.width() : client.width();
  placement.ClientHeight = normal ? clientArea.height() : client.height();
  placement.LaidOutClientWidth = kLaidOutClientWidth;
  placement.LaidOutClientHeight = kLaidOutClientHeight;
  if (const QScreen* screen = window.screen()) {
    placement.PixelsPerInch = static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
    placement.ScreenWidth = screen->geometry().width();
    placement.ScreenHeight = screen->geometry().height();
  }
  SavePlacement(registry, placement, visible);
}

}  // namespace kl
