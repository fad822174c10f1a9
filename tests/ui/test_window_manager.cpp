// The main window under a real X server with a window manager (run by
// under_window_manager.sh: Xvfb and openbox), where the window's frame is the
// window manager's and only there could the stored and the restored position
// disagree: ten restarts leave the window where it was put, and a position off
// every screen comes back onto the screen.

#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "common/spinedit.h"
#include "main/form_placement.h"
#include "window_fixture.h"

using namespace kl;
using namespace Qt::StringLiterals;

namespace {

// Starts the program and waits until the window manager has framed its window
// (long enough for a machine busy with other tests: the sanitized builds').
std::unique_ptr<TMainForm> StartFramed() {
  auto form = test::StartProgram();
  if (!QTest::qWaitForWindowExposed(form.get(), 20000)) return form;
  if (!QTest::qWaitFor([&] { return form->frameGeometry().top() < form->geometry().top(); }, 20000))
    qWarning("the window got no frame");
  QTest::qWait(50);  // any move the window manager makes after framing
  return form;
}

void StorePosition(const QString& normPos) {
  auto registry = CreateUserRegistry();
  registry->OpenKey(kSettingsKey, true);
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  registry->WriteString(ScreenSizedName("NormPos", screen.width(), screen.height()), normPos.toStdString());
  registry->WriteString("NormPos", normPos.toStdString());
  registry->CloseKey();
}

}  // namespace

class TestWindowManager : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    test::SettingsFolder folder;
    auto form = StartFramed();
    QVERIFY2(form->frameGeometry().top() < form->geometry().top(), "no window manager frames the window");
    form->close();
  }

  void restartsKeepThePosition_data() {
    QTest::addColumn<QPoint>("movedTo");  // by the user in the first start; -1,-1: not moved
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("laid out") << QPoint(-1, -1) << QPoint(140, 100);
    QTest::newRow("moved to 300,200") << QPoint(300, 200) << QPoint(300, 200);
    QTest::newRow("moved to the top left corner") << QPoint(0, 0) << QPoint(0, 0);
  }
  void restartsKeepThePosition() {
    QFETCH(QPoint, movedTo);
    QFETCH(QPoint, expected);
    test::SettingsFolder folder;
    {
      auto first = StartFramed();
      QCOMPARE(first->frameGeometry().topLeft(), QPoint(140, 100));
      if (movedTo != QPoint(-1, -1)) {
        first->move(movedTo);  // a top-level window's position is its frame's
        QTRY_COMPARE(first->frameGeometry().topLeft(), movedTo);
      }
      QVERIFY(first->close());
    }
    QList<QPoint> positions;
    for (int start = 0; start < 10; ++start) {
      auto form = StartFramed();
      positions << form->frameGeometry().topLeft();
      QVERIFY(form->close());
    }
    QCOMPARE(positions, QList<QPoint>(10, expected));
    QVERIFY(test::Messages().empty());
  }

  // A stored position that lies off every screen today (a monitor unplugged):
  // the window comes back whole onto the screen; one whose title bar can still
  // be grabbed stays where it was.
  void offScreenPositionComesBack_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("kept");
    QTest::newRow("on a second monitor, now gone") << u"1500,200,1977,659"_s << false;
    QTest::newRow("far below and right") << u"3000,2000,3477,2459"_s << false;
    QTest::newRow("left of the screen") << u"-800,300,-323,759"_s << false;
    QTest::newRow("title bar above the screen") << u"100,-500,577,-41"_s << false;
    QTest::newRow("title bar below the bottom edge") << u"300,760,777,1219"_s << false;
    QTest::newRow("partly off the right edge, title bar grabbable") << u"900,300,1377,759"_s << true;
  }
  void offScreenPositionComesBack() {
    QFETCH(QString, stored);
    QFETCH(bool, kept);
    test::SettingsFolder folder;
    StorePosition(stored);
    auto form = StartFramed();
    const QRect frame = form->frameGeometry();
    const QStringList numbers = stored.split(u',');
    const QPoint storedPoint(numbers[0].toInt(), numbers[1].toInt());
    if (kept) {
      QCOMPARE(frame.topLeft(), storedPoint);
    } else {
      const QRect screen = form->screen()->availableGeometry();
      QVERIFY2(screen.contains(frame), qPrintable(u"frame at %1,%2"_s.arg(frame.left()).arg(frame.top())));
    }
    QVERIFY(form->close());
  }

  // A run without candidates leaves an empty, idle bar, not a busy one.
  void idleBarAfterNothingFound() {
    test::SettingsFolder folder;
    auto form = StartFramed();
    test::Child<TRxSpinEdit>(form.get(), "seWordMinLength")->SetValue(3);
    test::Child<QLineEdit>(form.get(), "edSanat")->setText(u"a b"_s);
    QTest::mouseClick(test::Child<QPushButton>(form.get(), "btOK"), Qt::LeftButton);
    auto* bar = test::Child<QProgressBar>(form.get(), "ProgressBar");
    QCOMPARE(bar->value(), 0);
    QVERIFY(bar->maximum() > bar->minimum());
    QCOMPARE(test::Messages().size(), std::size_t{1});
    test::Messages().clear();
    QVERIFY(form->close());
  }
};

QTEST_MAIN(TestWindowManager)
#include "test_window_manager.moc"
