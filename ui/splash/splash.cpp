/*
 * Shows a start-up picture centred on the primary screen and delays its own closing until a
 * one-second timer has fired. The constructor starts the timer and shows the window; closeEvent
 * then processes events by hand until Timer1Timer has set the flag.
 */
#include "splash/splash.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace kl {

TFormSplash::TFormSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      Image1(new QLabel(this)),
      Timer1(new QTimer(this)) {
  setObjectName(QStringLiteral("FormSplash"));
  setFixedSize(340, 227);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 0, 340, 227);
  Image1->setPixmap(QPixmap(QStringLiteral(":/kirjainlaari/splash.png")));
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);
  // A coarse timer may fire up to 5 % early; the picture stays a full second.
  Timer1->setTimerType(Qt::PreciseTimer);
  connect(Timer1, &QTimer::timeout, this, &TFormSplash::Timer1Timer);

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    // Adding the area's origin matters where the screen does not start at 0, 0. On 1920 x 1080 at
    // the origin the window goes to 790, 426.
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  }
  FormCreate();
  show();
}

void TFormSplash::FormCreate() {
  splashTimerFired_ = false;
  Timer1->start();
}

// The timer goes on; later firings set the flag again.
void TFormSplash::Timer1Timer() {
  splashTimerFired_ = true;
}

// The timer fires only while events are processed, so the loop must pump them; other handlers can
// therefore run before close() returns.
void TFormSplash::FormCloseQuery(bool& canClose) {
  canClose = false;
  while (!splashTimerFired_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  canClose = true;
}

void TFormSplash::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  FormCloseQuery(canClose);
  if (canClose) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace kl
