// A probe that the package test preloads into the installed program. It sees
// what a user would see after start-up without a display: once the main window
// is up and its status bar shows the dictionary's word count (or after a grace
// period), it writes the window title and the status panels' texts to stderr,
// one "KL-PROBE" line each, and asks the application to quit. Message boxes on
// the way (a missing dictionary, a failed save) are written out and closed, so
// that a modal box cannot hold the test up.

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "main_window_probe.h"

namespace {

constexpr int kTickMs = 100;
// Start-up shows its picture for a second and loads about a quarter of a
// million words; a main window that still has no word count by then has none.
constexpr qint64 kGraceMs = 15000;
constexpr qint64 kQuitGraceMs = 10000;

void Report(const char* what, const QString& text) {
  std::fprintf(stderr, "KL-PROBE %s: %s\n", what, text.toUtf8().constData());
  std::fflush(stderr);
}

void ReportWindow(QWidget* window) {
  Report("window", window->windowTitle());
  int index = 0;
  for (QLabel* label : kl::probe::StatusPanels(window)) {
    Report(QStringLiteral("status %1").arg(index++).toUtf8().constData(), label->text());
  }
}

// Runs inside the application's constructor, before its event dispatcher
// exists: the timer is started from the first event that the loop delivers.
void StartProbe() {
  QCoreApplication* app = QCoreApplication::instance();
  QMetaObject::invokeMethod(
      app,
      [app] {
        QElapsedTimer clock;
        clock.start();
        auto* timer = new QTimer(app);
        timer->setInterval(kTickMs);
        QObject::connect(timer, &QTimer::timeout, app, [clock, quitAt = qint64{-1}]() mutable {
          kl::probe::CloseMessageBoxes([](const QString& text) { Report("message", text); });
          if (quitAt < 0) {
            QWidget* window = kl::probe::VisibleMainWindow();
            if (window == nullptr || (!kl::probe::ShowsWordCount(window) && clock.elapsed() < kGraceMs)) {
              if (clock.elapsed() < kGraceMs) return;
              Report("error", QStringLiteral("no main window on screen"));
            } else {
              ReportWindow(window);
            }
            quitAt = clock.elapsed();
          }
          if (clock.elapsed() - quitAt > kQuitGraceMs) {
            Report("error", QStringLiteral("the program does not quit"));
            std::_Exit(3);
          }
          // Asked again on every tick: a quit asked before the event loop runs is lost.
          QCoreApplication::quit();
        });
        timer->start();
      },
      Qt::QueuedConnection);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)
