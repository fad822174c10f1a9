// The main window under a real X server with a window manager (run by
// under_window_manager.sh: Xvfb and openbox), where the window's frame is the
// window manager's and only there could the stored and the restored position
// disagree: ten restarts leave the window where it was put, and a position off
// every screen comes back onto the screen.

#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "asetukset/asetukset.h"
#include "common/messages.h"
#include "common/spinedit.h"
#include "main/form_placement.h"
#include "window_fixture.h"

using namespace kl;
using namespace Qt::StringLiterals;

namespace {

// The window manager's frame, as the native window knows it (the widget's
// own view of it can lag).
bool Framed(QWidget* window) {
  return window->windowHandle() && window->windowHandle()->frameMargins().top() > 0;
}

// Starts the program and waits until the window manager has framed its window
// (long enough for a machine busy with other tests: the sanitized builds').
std::unique_ptr<TMainForm> StartFramed() {
  auto form = test::StartProgram();
  if (!QTest::qWaitForWindowExposed(form.get(), 20000)) return form;
  if (!QTest::qWaitFor([&] { return Framed(form.get()); }, 20000)) qWarning("the window got no frame");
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
    QVERIFY2(Framed(form.get()), "no window manager frames the window");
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

  // A stored position that lies off every screen today (a monitor unplugged),
  // or partly off it: the window comes back whole onto the screen; one that
  // lies whole on it stays where it was.
  void offScreenPositionComesBack_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("kept");
    QTest::newRow("on a second monitor, now gone") << u"1500,200,1977,659"_s << false;
    QTest::newRow("far below and right") << u"3000,2000,3477,2459"_s << false;
    QTest::newRow("left of the screen") << u"-800,300,-323,759"_s << false;
    QTest::newRow("title bar above the screen") << u"100,-500,577,-41"_s << false;
    QTest::newRow("title bar below the bottom edge") << u"300,760,777,1219"_s << false;
    QTest::newRow("partly off the right edge, title bar grabbable") << u"900,300,1377,759"_s << false;
    QTest::newRow("whole near the bottom right corner") << u"500,250,977,709"_s << true;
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

  // Every window lies whole on the screen it opens on, whatever the screen's
  // size and scale (the test runs again on an 800 x 600 screen and at twice
  // the scale on 1280 x 1024), laid out or stored where a larger screen had
  // room; the settings dialog opens over the main window.
  void everyWindowWhole_data() {
    QTest::addColumn<QString>("stored");  // "": none
    QTest::newRow("laid out") << QString();
    QTest::newRow("stored at 300,200") << u"300,200,777,659"_s;
  }
  void everyWindowWhole() {
    QFETCH(QString, stored);
    test::SettingsFolder folder;
    if (!stored.isEmpty()) StorePosition(stored);
    auto form = StartFramed();
    const QRect screen = form->screen()->availableGeometry();
    auto whole = [&](QWidget* window) {
      if (!QTest::qWaitForWindowExposed(window, 20000)) return u"%1 not shown"_s.arg(window->objectName());
      (void)QTest::qWaitFor(
          [&] {
            return window->frameGeometry().top() < window->geometry().top() &&
                   !window->frameGeometry().isEmpty();
          },
          5000);
      QTest::qWait(50);
      // (The native window's: the widget's own can be stale for a moment.)
      const QRect frame = window->windowHandle()->frameGeometry();
      if (screen.contains(frame)) return QString();
      return u"%1 at %2,%3 %4x%5 on %6x%7"_s.arg(window->objectName())
          .arg(frame.left())
          .arg(frame.top())
          .arg(frame.width())
          .arg(frame.height())
          .arg(screen.width())
          .arg(screen.height());
    };
    QString problem = whole(form.get());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    TFormAsetukset* settings = form->FormAsetukset();
    settings->show();
    problem = whole(settings);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY2(form->frameGeometry().contains(settings->frameGeometry().center()), "over the main window");
    settings->close();

    auto* about = form->findChild<QDialog*>(u"FormAbout"_s);
    QVERIFY(about);
    about->show();
    problem = whole(about);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    about->close();

    form->Etsi1Click();
    problem = whole(form->FormEtsi());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    form->FormEtsi()->close();

    // The words dialog is modal: looked at while it is open.
    QTimer::singleShot(0, form.get(), [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      problem = dialog ? whole(dialog) : u"no words dialog"_s;
      if (dialog) dialog->close();
    });
    form->Sanat1Click();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(form->close());
  }

  // Every message box lies whole on the screen, whatever its text: a pasted
  // book quoted by a run that found nothing, a path without a break, a text
  // of many lines; and a text that looks like HTML is shown as it is.
  void messageBoxesStayOnTheScreen_data() {
    QTest::addColumn<int>("kind");  // 0: a run's message, 1: a standard error, 2: a plain message
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");  // what the box shows, or empty: any shortened form
    QString book;
    while (book.size() < 1'000'000) book += u"kissa koira "_s;
    QTest::newRow("1 MB source, nothing found")
        << 0 << book << u"0 anagrammia sanoille '%1\u2026'."_s.arg(book.left(60));
    QTest::newRow("a path of 100,000 characters without a break")
        << 1 << u"/tmp/"_s + QString(100'000, u'x') + u": Laitteessa ei ole tilaa vapaana"_s << QString();
    QStringList lines;
    for (int i = 0; i < 2000; ++i) lines << u"rivi %1"_s.arg(i);
    QTest::newRow("2000 lines") << 2 << lines.join(u'\n') << QString();
    QTest::newRow("a source that looks like HTML")
        << 0 << u"<b>zzqx</b>"_s << u"0 anagrammia sanoille '<b>zzqx</b>'."_s;
  }
  void messageBoxesStayOnTheScreen() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    test::SettingsFolder folder;
    auto form = StartFramed();
    SetMessageHook(nullptr);  // the real boxes
    QRect frame;
    QString boxText;
    test::WhileRunning([&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return false;
      // Framed by the window manager, and placed.
      if (!QTest::qWaitFor([&] { return box->frameGeometry().top() < box->geometry().top(); }, 5000))
        qWarning("the box got no frame");
      QTest::qWait(100);
      frame = box->frameGeometry();
      boxText = box->text();
      // As typed: as rich text the tags would vanish and the rest turn bold.
      if (box->textFormat() != Qt::PlainText) boxText = u"<rich text>"_s;
      box->close();
      return true;
    });
    if (kind == 0) {
      test::Child<QLineEdit>(form.get(), "edSanat")->setText(text);
      QTest::mouseClick(test::Child<QPushButton>(form.get(), "btOK"), Qt::LeftButton);
    } else if (kind == 1) {
      ShowStandardError(form.get(), text);
    } else {
      kl::ShowPlainMessage(form.get(), text);
    }
    SetMessageHook(&test::RecordMessage);
    QVERIFY(!frame.isNull());
    const QRect screen = form->screen()->availableGeometry();
    QVERIFY2(screen.contains(frame), qPrintable(u"box at %1,%2, %3 x %4"_s.arg(frame.left())
                                                    .arg(frame.top())
                                                    .arg(frame.width())
                                                    .arg(frame.height())));
    if (!shown.isEmpty()) QCOMPARE(boxText, shown);
    QVERIFY(form->close());
  }

  // The window can be resized and maximised, the list taking the room; the
  // size in the normal state comes back at the next start, beside the
  // position; a window never resized stores no size.
  void sizeComesBack() {
    test::SettingsFolder folder;
    {
      auto first = StartFramed();
      QVERIFY(first->close());
    }
    {
      auto registry = CreateUserRegistry();
      registry->OpenKey(kSettingsKey, true);
      QVERIFY2(registry->IsMissing("Koko"), "a size stored though the window never grew");
      registry->CloseKey();
    }
    {
      auto form = StartFramed();
      auto* client = test::Child<QWidget>(form.get(), "ClientArea");
      form->resize(form->size() + QSize(125, 80));
      QTRY_COMPARE(client->size(), QSize(600, 500));
      form->showMaximized();
      QTRY_VERIFY(form->isMaximized());
      QTRY_VERIFY(client->width() > 600 && client->height() > 500);
      QCOMPARE(test::Child<QWidget>(form.get(), "sgAnagrammit")->geometry().right() + 1,
               client->width() - 10);
      QVERIFY(form->close());
    }
    QCOMPARE(test::SettingsFolder::StoredText("Koko"), std::string("600,500"));
    auto again = StartFramed();
    QCOMPARE(test::Child<QWidget>(again.get(), "ClientArea")->size(), QSize(600, 500));
    QVERIFY(again->close());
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
