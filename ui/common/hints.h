#pragma once
// The show-hints switch of a window: while it is off, no control of the window
// shows its tool tip. The controls keep their tips; an application-wide event
// filter swallows the tool-tip requests of the window's widgets.

#include <QObject>
#include <QPointer>

class QWidget;

namespace kl {

class HintsSwitch final : public QObject {
  Q_OBJECT
public:
  /// Watches the tool tips of `window` and of every widget inside it.
  explicit HintsSwitch(QWidget* window);
  ~HintsSwitch() override;

  void SetShown(bool shown);
  bool IsShown() const { return shown_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QPointer<QWidget> window_;
  bool shown_ = true;
};

/// A hint as the control shows it: CR LF line breaks become Qt's line breaks.
QString HintText(const char* utf8);

}  // namespace kl
