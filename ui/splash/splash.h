#pragma once
// The start-up picture: a frameless 340 x 227 window centred on the screen,
// shown while the settings and the dictionary load. Its close waits until its
// one-second timer has fired at least once since it was created, so that the
// picture is on screen for at least that long.

#include <QWidget>

class QLabel;
class QTimer;

namespace kl {

class TFormSplash final : public QWidget {
  Q_OBJECT
public:
  explicit TFormSplash(QWidget* parent = nullptr);

  /// True once `Timer1` has fired (SplashTimerFired).
  bool TimerFired() const { return splashTimerFired_; }

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void FormCreate();
  void Timer1Timer();
  void FormCloseQuery(bool& canClose);

  QLabel* Image1;
  QTimer* Timer1;
  bool splashTimerFired_ = false;
};

}  // namespace kl
