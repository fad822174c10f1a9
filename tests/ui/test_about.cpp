// The About dialog: its elements in their places, the same dialog shown again
// with the version, and the link live or plain as the desktop allows.

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "about/about.h"
#include "common/application.h"

namespace {

// Opens `dialog` modally, runs `check` while it is up, then closes it with
// `close`; returns exec()'s result.
int ShowModal(kl::TFormAbout& dialog, const std::function<void()>& check,
              const std::function<void()>& close) {
  // The zero timer cannot fire before exec() below starts its event loop, so both callbacks run
  // with the dialog up. Capturing by reference holds because exec() blocks until then. `close`
  // must really end the dialog, or exec() never returns.
  QTimer::singleShot(0, &dialog, [&] {
    check();
    close();
  });
  return dialog.exec();
}

}  // namespace

// Runs data-driven checks on dialogs built afresh in each test function. The desktop is passed in
// as callbacks, so outside desktopCheck no result depends on the machine's own browser setup.
class TestAbout : public QObject {
  Q_OBJECT

private slots:
  // The program's fonts, as the program sets them up: the labels are sized to
  // them (on Windows the bare "MS Sans Serif" is another font).
  void initTestCase() { kl::SetUpApplication(*qApp); }

  // One row per named child. Positions are those of pos(), relative to the widget's own parent,
  // not to the dialog. An empty text means the wording is not compared; layout() then only asks a
  // text label to show something.
  void layout_data() {
    const auto S = [](const char* text) { return QString::fromUtf8(text); };
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");  // width and height 0: sized to the text
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    QTest::newRow("Label1") << S("Label1") << QRect(8, 16, 135, 20) << S("Kirjainlaari") << true;
    QTest::newRow("Bevel1") << S("Bevel1") << QRect(8, 40, 233, 17) << S("") << false;
    QTest::newRow("Panel1") << S("Panel1") << QRect(138, 54, 102, 63) << S("") << false;
    QTest::newRow("Image1") << S("Image1") << QRect(1, 1, 100, 61) << S("") << false;
    QTest::newRow("Label2") << S("Label2") << QRect(8, 56, 0, 0) << S("Ohjelmointi") << true;
    QTest::newRow("Label3") << S("Label3") << QRect(8, 72, 0, 0) << S("") << false;
    QTest::newRow("Label4") << S("Label4") << QRect(8, 104, 0, 0) << S("Beta-testaus") << true;
    QTest::newRow("Label5") << S("Label5") << QRect(8, 120, 0, 0) << S("") << false;
    QTest::newRow("Label6") << S("Label6") << QRect(8, 136, 0, 0) << S("") << false;
    QTest::newRow("Label7") << S("Label7") << QRect(8, 168, 0, 0) << S("Erityiskiitokset alkukuvasta")
                            << true;
    QTest::newRow("Label8") << S("Label8") << QRect(8, 184, 0, 0) << S("") << false;
    QTest::newRow("Label10") << S("Label10") << QRect(8, 208, 0, 0) << S("Internet") << true;
    QTest::newRow("mdURLLabel1") << S("mdURLLabel1") << QRect(8, 224, 145, 13) << S("") << false;
    QTest::newRow("Bevel2") << S("Bevel2") << QRect(5, 280, 233, 17) << S("") << false;
    QTest::newRow("Button1") << S("Button1") << QRect(164, 288, 75, 25) << S("OK") << false;
  }
  void layout() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    QFETCH(bool, bold);
    // The web page check is fixed to false, so the link stays plain and its look is the same on
    // every machine.
    kl::TFormAbout dialog(nullptr, kl::AboutDesktop{.canOpenWebPages = [] { return false; }});
    auto* widget = dialog.findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->pos(), place.topLeft());
    if (place.width() > 0) {
      QCOMPARE(widget->size(), place.size());
    } else {
      // Sized to its text, and clear of the picture and the dialog's edge.
      QVERIFY(widget->width() >= widget->sizeHint().width());
      // Text widths vary with the fonts installed, so the width is only bounded, while the height
      // is exact.
      QCOMPARE(widget->height(), 13);
      QVERIFY(widget->geometry().right() < 246);
      // The picture panel starts at x 138 and ends at y 54 + 63 = 117. Label4 at y 104 is beside
      // it and must stop short of 138; Label5 at y 120 is below it and may run on to the dialog's
      // edge at 246.
      if (widget->y() < 117) QVERIFY(widget->geometry().right() < 138);
    }
    // The label that carries the picture has no text to compare, so a label with a pixmap is left
    // out here and checked by its name below.
    if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && label->pixmap().isNull()) {
      if (!text.isEmpty()) QCOMPARE(label->text(), text);
      QVERIFY(!label->text().isEmpty());
      QCOMPARE(label->font().bold(), bold);
    }
    if (name == QStringLiteral("Label1")) QCOMPARE(widget->font().pointSize(), 12);
    if (name == QStringLiteral("Image1")) {
      const QPixmap picture = qobject_cast<QLabel*>(widget)->pixmap();
      QCOMPARE(picture.size(), QSize(100, 61));
      QVERIFY(picture.hasAlphaChannel());
    }
    if (name == QStringLiteral("Button1")) QVERIFY(qobject_cast<QPushButton*>(widget)->isDefault());
  }

  // The one dialog, shown modally again and again: centred, the version
  // written anew each time, and hidden again by OK or by the close button.
  void sameDialogEachTime() {
    kl::TFormAbout dialog(nullptr, kl::AboutDesktop{.canOpenWebPages = [] { return false; }});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Tietoja Kirjainlaarista..."));
    QVERIFY(dialog.windowFlags().testFlag(Qt::Tool));
    QCOMPARE(dialog.size(), QSize(246, 319));
    // Equal minimum and maximum sizes mean the user cannot resize the dialog.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    auto* version = dialog.findChild<QLabel*>(QStringLiteral("lbVersion"));
    QVERIFY(version != nullptr);
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("Button1"));

    for (int i = 0; i < 3; ++i) {
      // Spoils the text before each showing, so "1.11" can only come from the dialog writing it
      // again.
      version->setText(QStringLiteral("x"));
      QString shown;
      QRect versionPlace;
      QPoint centre;
      bool modal = false;
      const int result = ShowModal(
          dialog,
          [&] {
            // These values are gathered here and compared after exec(), because a failing QCOMPARE
            // returns from the function it stands in, which here would be just the lambda.
            modal = QApplication::activeModalWidget() == &dialog;
            shown = version->text();
            versionPlace = version->geometry();
            centre = dialog.frameGeometry().center();
          },
          [&] {
            if (i == 1) {
              dialog.close();  // the title bar's close button
            } else {
              ok->click();
            }
          });
      QVERIFY(modal);
      QCOMPARE(shown, QStringLiteral("1.11"));
      // The right edge stays at x 240 whatever the text's width, so a wider version text grows to
      // the left.
      QCOMPARE(versionPlace.x() + versionPlace.width(), 240);
      QCOMPARE(versionPlace.y(), 24);
      QVERIFY(version->alignment().testFlag(Qt::AlignRight));
      // Integer centres of frames with odd and even sizes round differently, hence the tolerance
      // of two pixels in all.
      QVERIFY((centre - dialog.screen()->availableGeometry().center()).manhattanLength() <= 2);
      // Rounds 0 and 2 end with OK and are accepted; round 1 ends with the close button and is
      // rejected. Round 2 also shows that a rejected dialog can be shown again.
      QCOMPARE(result, i == 1 ? int(QDialog::Rejected) : int(QDialog::Accepted));
      QVERIFY(!dialog.isVisible());
    }
  }

  void link_data() {
    QTest::addColumn<bool>("desktopOpensWebPages");
    QTest::newRow("desktop opens web pages") << true;
    QTest::newRow("no handler for web pages") << false;
  }
  void link() {
    QFETCH(bool, desktopOpensWebPages);
    std::vector<QUrl> opened;
    int checks = 0;
    kl::TFormAbout dialog(nullptr, kl::AboutDesktop{
                                       .canOpenWebPages =
                                           [&] {
                                             ++checks;
                                             return desktopOpensWebPages;
                                           },
                                       .openUrl = [&](const QUrl& url) { opened.push_back(url); },
                                   });
    // The desktop is asked once, while the dialog is built. The same count at the end shows that
    // neither showing nor clicking asks again.
    QCOMPARE(checks, 1);
    auto* link = dialog.findChild<kl::TUrlLabel*>(QStringLiteral("mdURLLabel1"));
    QVERIFY(link != nullptr);
    QCOMPARE(link->text(), kl::HomePageAddress());
    QCOMPARE(link->IsLive(), desktopOpensWebPages);
    QCOMPARE(link->font().underline(), desktopOpensWebPages);
    QCOMPARE(link->font().bold(), false);
    // A live link has a colour of its own; a plain one must look like the rest of the dialog's
    // text, whatever the palette.
    QCOMPARE(link->palette().color(QPalette::WindowText),
             desktopOpensWebPages ? QColor(Qt::black) : dialog.palette().color(QPalette::WindowText));
    QCOMPARE(link->cursor().shape(), desktopOpensWebPages ? Qt::PointingHandCursor : Qt::ArrowCursor);

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Both buttons are pressed before the list is compared, so exactly one opened address shows
    // that the left click worked and the right click did nothing.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(link, Qt::RightButton, {}, QPoint(5, 5));
    if (desktopOpensWebPages) {
      QCOMPARE(opened, std::vector<QUrl>{QUrl(QStringLiteral("http://") + kl::HomePageAddress())});
    } else {
      QVERIFY(opened.empty());
    }
    QCOMPARE(checks, 1);
  }

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
  // The real check on a Unix desktop, over stand-ins for xdg-open and
  // xdg-mime put first on the search path.
  void desktopCheck_data() {
    QTest::addColumn<bool>("withXdgOpen");
    QTest::addColumn<QString>("handler");  // what xdg-mime names for http
    QTest::addColumn<bool>("expected");
    QTest::newRow("browser set") << true << QStringLiteral("firefox-esr.desktop") << true;
    QTest::newRow("no default browser") << true << QString() << false;
    QTest::newRow("no xdg-open") << false << QStringLiteral("firefox-esr.desktop") << false;
  }
  void desktopCheck() {
    QFETCH(bool, withXdgOpen);
    QFETCH(QString, handler);
    QFETCH(bool, expected);
    QTemporaryDir bin;
    // Writes an executable shell script into `bin`. The file is closed before its permissions are
    // set, so the whole body is on disk when it is run.
    const auto script = [&](const QString& name, const QString& body) {
      QFile file(bin.filePath(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(QStringLiteral("#!/bin/sh\n%1\n").arg(body).toUtf8());
      file.close();
      QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    };
    if (withXdgOpen) script(QStringLiteral("xdg-open"), QStringLiteral("exit 0"));
    // Answers only the exact query for the http handler. For other arguments the test in brackets
    // fails, and the script prints nothing and exits with an error.
    script(QStringLiteral("xdg-mime"),
           QStringLiteral("[ \"$1 $2 $3\" = \"query default x-scheme-handler/http\" ] && echo '%1'")
               .arg(handler));
    const QByteArray path = qgetenv("PATH");
    // The search path is the temporary folder alone, so an xdg-open installed on the machine is
    // not found in the "no xdg-open" row. The scripts manage with this: they name /bin/sh in full
    // and use only what the shell has built in.
    qputenv("PATH", bin.path().toLocal8Bit());
    const bool result = kl::DesktopOpensWebPages();
    // Put back before the comparison, since a failing QCOMPARE returns at once and would leave the
    // later tests with the reduced path.
    qputenv("PATH", path);
    QCOMPARE(result, expected);
  }
#endif
};

QTEST_MAIN(TestAbout)
#include "test_about.moc"
