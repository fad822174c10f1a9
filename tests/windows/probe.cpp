// A probe that the Windows stage has Qt load into the real kirjainlaari.exe
// under Wine, as a generic plugin (QT_QPA_GENERIC_PLUGINS=klprobe): Windows
// has no LD_PRELOAD, and a plugin sees the program's own widgets. It acts as a
// user would and writes what the window shows into a report file, one line
// each: once the main window is up and its status bar shows the dictionary's
// word count, it reports the status panels and the start count, runs the
// source text given to it through the start button and reports the rows of
// the result list, takes a screenshot, moves the window if asked to, and
// closes the window as the user does, so that the close query saves the
// settings. Message boxes on the way are reported and closed.
//
// Environment: KL_PROBE_REPORT the report file; KL_PROBE_SOURCE the text to
// run (none: no run); KL_PROBE_MOVE "x,y" where to move the window before the
// close; KL_PROBE_SCREENSHOT a PNG file for the screen after the run;
// KL_PROBE_PIN set: after the run, the first word of the first row is pinned
// through the list's context menu with the system's own mouse input (a right
// click, then a click on "Pidä sana"), and the mouse is kept moving over the
// menu's place while the new run goes on, as a user does; the new run's rows
// are reported as "pinned row" lines.

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGenericPlugin>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <cstdlib>

#include "main_window_probe.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

constexpr int kTickMs = 100;
// A main window that has no word count after this long has none.
constexpr qint64 kStartGraceMs = 60000;
constexpr qint64 kRunGraceMs = 120000;
constexpr qint64 kQuitGraceMs = 20000;
constexpr qint64 kMenuGraceMs = 10000;
// The mouse moves for at least this long after the click on "Pidä sana".
constexpr qint64 kPinMoveMs = 1500;

QFile& ReportFile() {
  static QFile file(qEnvironmentVariable("KL_PROBE_REPORT"));
  if (!file.isOpen() && !file.open(QIODevice::WriteOnly | QIODevice::Append)) std::_Exit(4);
  return file;
}

void Report(const QString& what, const QString& text) {
  QFile& file = ReportFile();
  file.write((QStringLiteral("KL-PROBE ") + what + QStringLiteral(": ") + text + u'\n').toUtf8());
  file.flush();
}

void ReportWindow(QWidget* window) {
  Report(QStringLiteral("window"), window->windowTitle());
  // The program's style wraps the system's own look in a proxy.
  const QStyle* style = QApplication::style();
  if (const auto* proxy = qobject_cast<const QProxyStyle*>(style)) style = proxy->baseStyle();
  Report(QStringLiteral("style"), style->name());
  // Qt's own texts in Finnish, from translations/qtbase_fi.qm.
  Report(QStringLiteral("translation"), QCoreApplication::translate("QPlatformTheme", "Cancel"));
  const QFontInfo font(window->font());
  Report(QStringLiteral("font"), QStringLiteral("%1 %2 pt, %3 px high at %4 dpi")
                                     .arg(font.family())
                                     .arg(font.pointSize())
                                     .arg(QFontMetrics(window->font()).height())
                                     .arg(window->logicalDpiY()));
  Report(QStringLiteral("position"), QStringLiteral("%1,%2").arg(window->x()).arg(window->y()));
  int index = 0;
  for (QLabel* label : kl::probe::StatusPanels(window))
    Report(QStringLiteral("status %1").arg(index++), label->text());
  if (auto* starts = window->findChild<QLabel*>(QStringLiteral("lbKaynnistykset"))) {
    Report(QStringLiteral("starts"), starts->text());
  }
}

void ReportRows(QWidget* window) {
  auto* view = window->findChild<QAbstractItemView*>(QStringLiteral("sgAnagrammit"));
  if (view == nullptr || view->model() == nullptr) {
    Report(QStringLiteral("error"), QStringLiteral("no result list"));
    return;
  }
  const QAbstractItemModel* model = view->model();
  for (int row = 0; row < model->rowCount(); ++row) {
    const QString text = model->index(row, 0).data().toString();
    if (!text.isEmpty()) Report(QStringLiteral("row"), text);
  }
}

// The system's own mouse: the pointer moved and the buttons pressed as the
// hardware would, so that the program gets them through its window system.
QPoint ScreenPoint(QWidget* widget, QPoint local) {
  const QPoint global = widget->mapToGlobal(local);
  const qreal ratio = widget->devicePixelRatioF();
  return QPoint(qRound(global.x() * ratio), qRound(global.y() * ratio));
}

void MoveMouse(QPoint to) {
#ifdef _WIN32
  SetCursorPos(to.x(), to.y());
#else
  Q_UNUSED(to);
#endif
}

void ClickMouse(bool right) {
#ifdef _WIN32
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_MOUSE;
  input[0].mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
  input[1].mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
  SendInput(2, input, sizeof(INPUT));
#else
  Q_UNUSED(right);
#endif
}

void Screenshot(QWidget* window, const QString& path) {
  QScreen* screen = window->screen();
  const QRect frame = window->frameGeometry();
  const QPixmap shot = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  Report(QStringLiteral("screenshot"), shot.save(path, "PNG") ? path : QStringLiteral("failed"));
}

// The steps, one per tick; the run itself goes on inside the start button's
// click, during which the ticks see the state Running and wait.
class Probe final : public QObject {
public:
  explicit Probe(QObject* parent) : QObject(parent) {
    clock_.start();
    auto* timer = new QTimer(this);
    timer->setInterval(kTickMs);
    connect(timer, &QTimer::timeout, this, &Probe::Tick);
    timer->start();
  }

private:
  enum class State { WaitForWindow, Running, RunDone, PinMenu, PinItem, PinRun, Closing };

  void Tick() {
    kl::probe::CloseMessageBoxes([](const QString& text) { Report(QStringLiteral("message"), text); });
    const qint64 now = clock_.elapsed();
    switch (state_) {
      case State::WaitForWindow: {
        QWidget* window = kl::probe::VisibleMainWindow();
        if (window == nullptr || !kl::probe::ShowsWordCount(window)) {
          if (now < kStartGraceMs) return;
          Report(QStringLiteral("error"), QStringLiteral("no main window with a word count on screen"));
          std::_Exit(3);
        }
        window_ = window;
        ReportWindow(window);
        const QString source = qEnvironmentVariable("KL_PROBE_SOURCE");
        auto* edit = window->findChild<QLineEdit*>(QStringLiteral("edSanat"));
        auto* start = window->findChild<QPushButton*>(QStringLiteral("btOK"));
        if (source.isEmpty()) {
          Close();
          return;
        }
        if (edit == nullptr || start == nullptr) {
          Report(QStringLiteral("error"), QStringLiteral("no edSanat or btOK"));
          std::_Exit(3);
        }
        edit->setText(source);
        state_ = State::Running;
        runStarted_ = now;
        start->click();  // returns when the run has ended
        state_ = State::RunDone;
        return;
      }
      case State::Running:
        if (now - runStarted_ > kRunGraceMs) {
          Report(QStringLiteral("error"), QStringLiteral("the run does not end"));
          std::_Exit(3);
        }
        return;
      case State::RunDone: {
        Report(QStringLiteral("status after run"), kl::probe::StatusPanels(window_).value(1)->text());
        ReportRows(window_);
        const QString shot = qEnvironmentVariable("KL_PROBE_SCREENSHOT");
        if (!shot.isEmpty()) Screenshot(window_, shot);
        if (qEnvironmentVariableIsSet("KL_PROBE_PIN")) {
          OpenRowMenu();
          return;
        }
        Close();
        return;
      }
      case State::PinMenu: {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        auto* pin = menu ? menu->findChild<QAction*>(QStringLiteral("PidaSana2")) : nullptr;
        if (pin == nullptr || !menu->isVisible()) {
          if (now - stepStarted_ < kMenuGraceMs) return;
          Report(QStringLiteral("error"), QStringLiteral("no context menu with \"Pidä sana\""));
          std::_Exit(3);
        }
        // Onto the item first, as a hand does, then the click on the next tick.
        const QRect item = menu->actionGeometry(pin);
        itemPoint_ = ScreenPoint(menu, item.center());
        menuArea_ =
            QRect(ScreenPoint(menu, QPoint(0, 0)), ScreenPoint(menu, QPoint(menu->width(), menu->height())));
        MoveMouse(itemPoint_);
        state_ = State::PinItem;
        return;
      }
      case State::PinItem:
        Report(QStringLiteral("pinning"),
               window_->findChild<QAbstractItemView*>(QStringLiteral("sgAnagrammit"))
                   ->model()
                   ->index(0, 0)
                   .data()
                   .toString()
                   .section(u' ', 0, 0));
        ClickMouse(false);
        state_ = State::PinRun;
        stepStarted_ = now;
        wiggle_ = new QTimer(this);
        wiggle_->setInterval(5);
        connect(wiggle_, &QTimer::timeout, this, &Probe::Wiggle);
        wiggle_->start();
        return;
      case State::PinRun: {
        // The run starts once the click has reached the menu and ends with
        // the start button enabled again; the mouse moves on meanwhile.
        auto* start = window_->findChild<QPushButton*>(QStringLiteral("btOK"));
        auto* view = window_->findChild<QAbstractItemView*>(QStringLiteral("sgAnagrammit"));
        if (now - stepStarted_ < kPinMoveMs || !start->isEnabled()) {
          if (now - stepStarted_ > kRunGraceMs) {
            Report(QStringLiteral("error"), QStringLiteral("the pinned run does not end"));
            std::_Exit(3);
          }
          return;
        }
        wiggle_->stop();
        const QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
          const QString text = model->index(row, 0).data().toString();
          if (!text.isEmpty()) Report(QStringLiteral("pinned row"), text);
        }
        Close();
        return;
      }
      case State::Closing:
        if (now - closeAsked_ > kQuitGraceMs) {
          Report(QStringLiteral("error"), QStringLiteral("the program does not quit"));
          std::_Exit(3);
        }
        return;
    }
  }

  // A right click on the first word of the first row.
  void OpenRowMenu() {
    auto* view = window_->findChild<QAbstractItemView*>(QStringLiteral("sgAnagrammit"));
    const QRect row = view->visualRect(view->model()->index(0, 0));
    MoveMouse(ScreenPoint(view->viewport(), QPoint(row.left() + 6, row.center().y())));
    ClickMouse(true);
    state_ = State::PinMenu;
    stepStarted_ = clock_.elapsed();
  }

  // Over the item, across the menu's place and off it again, step by step.
  void Wiggle() {
    static constexpr int kSteps = 16;
    const int step = wiggleStep_++ % (2 * kSteps);
    const int along = step < kSteps ? step : 2 * kSteps - step;
    const int x = menuArea_.left() - 20 + (menuArea_.width() + 40) * along / kSteps;
    MoveMouse(QPoint(x, itemPoint_.y() + (step % 2 == 0 ? -3 : 3)));
  }

  void Close() {
    const QStringList to = qEnvironmentVariable("KL_PROBE_MOVE").split(u',');
    if (to.size() == 2) window_->move(to[0].toInt(), to[1].toInt());
    Report(QStringLiteral("closing"), QStringLiteral("%1,%2").arg(window_->x()).arg(window_->y()));
    state_ = State::Closing;
    closeAsked_ = clock_.elapsed();
    window_->close();
  }

  QElapsedTimer clock_;
  State state_ = State::WaitForWindow;
  QWidget* window_ = nullptr;
  qint64 runStarted_ = 0;
  qint64 closeAsked_ = 0;
  qint64 stepStarted_ = 0;
  QPoint itemPoint_;
  QRect menuArea_;
  QTimer* wiggle_ = nullptr;
  int wiggleStep_ = 0;
};

}  // namespace

class KlProbePlugin final : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "probe.json")
public:
  // Made inside the application's constructor: the probe starts with the
  // first event that the loop delivers.
  QObject* create(const QString& key, const QString&) override {
    if (key.compare(QStringLiteral("klprobe"), Qt::CaseInsensitive) != 0) return nullptr;
    auto* holder = new QObject;
    QMetaObject::invokeMethod(
        holder, [holder] { new Probe(holder); }, Qt::QueuedConnection);
    return holder;
  }
};

#include "probe.moc"
