#pragma once
// Every window the program opens lies whole on the screen it opens on: a
// dialog placed for a large screen (or centred over a main window near a
// screen's edge) would otherwise reach past a small screen or one scaled up,
// its buttons out of reach. Watches the application's windows as they are
// shown and moves each one that would not lie whole, frame included, onto
// its screen; the main window places itself (it restores a stored position).

#include <QMargins>
#include <QObject>

class QWidget;

namespace kl {

class OnScreenKeeper final : public QObject {
  Q_OBJECT
public:
  /// Watches the whole application's windows while it lives.
  explicit OnScreenKeeper(QObject* parent);
  bool eventFilter(QObject* watched, QEvent* event) override;
};

/// Moves a top-level widget so that its frame lies whole on the screen that
/// holds its centre (or its own screen), as OntoScreen decides.
void KeepWholeOnScreen(QWidget* window);

/// The frame's margins, known once the window manager has framed the window;
/// before that, room for a frame larger than most.
QMargins FrameMarginsOrGuess(const QWidget* window);

}  // namespace kl
