#include "about/about.h"

#include <QDesktopServices>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#if defined(Q_OS_WIN)
#include <QSettings>
#endif

#ifndef KL_HOME_PAGE
#define KL_HOME_PAGE "www.kirjainlaari.example"
#endif

// The picture lives in a resource file of the static ui library; nothing in
// the program names it, so the linker would leave it out unless asked for.
static void InitAboutResources() {
  static const bool done = [] {
    Q_INIT_RESOURCE(about);
    return true;
  }();
  (void)done;
}

namespace kl {
namespace {

const QString kVersion = QStringLiteral("1.11");

QFont DialogFont() {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  return font;
}

// A label that sizes itself to its text at a fixed top left corner.
QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                 bool bold = false) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  label->setGeometry(left, top, label->sizeHint().width(), std::max(13, label->sizeHint().height()));
  return label;
}

// A bevel shaped as a horizontal line along its top edge: a dark line with a
// light one below it, as a sunken groove is drawn.
class TopLine final : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 1, width() - 1, 1);
  }
};

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
// The desktop entry that xdg-mime names as the default handler of `type`.
QString DefaultHandler(const QString& xdgMime, const QString& type) {
  QProcess process;
  process.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), type});
  if (!process.waitForFinished(3000)) {
    process.kill();
    process.waitForFinished();
    return {};
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
  return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}
#endif

}  // namespace

bool DesktopOpensWebPages() {
#if defined(Q_OS_WIN)
  // Both file types must name a file type whose "open" verb has a command.
  for (const QString& extension : {QStringLiteral(".html"), QStringLiteral(".htm")}) {
    const QSettings type(QStringLiteral("HKEY_CLASSES_ROOT\\") + extension, QSettings::NativeFormat);
    const QString typeName = type.value(QStringLiteral("Default")).toString();
    if (typeName.isEmpty()) return false;
    const QSettings command(
        QStringLiteral("HKEY_CLASSES_ROOT\\") + typeName + QStringLiteral("\\shell\\open\\command"),
        QSettings::NativeFormat);
    if (command.value(QStringLiteral("Default")).toString().isEmpty()) return false;
  }
  return true;
#elif defined(Q_OS_MACOS)
  return true;  // the system always has a default browser
#else
  // Qt hands addresses to xdg-open, which opens them with the default handler
  // of their scheme.
  const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (xdgOpen.isEmpty() || xdgMime.isEmpty()) return false;
  return !DefaultHandler(xdgMime, QStringLiteral("x-scheme-handler/http")).isEmpty();
#endif
}

QString HomePageAddress() {
  return QStringLiteral(KL_HOME_PAGE);
}

TUrlLabel::TUrlLabel(const QString& address, bool live, std::function<void(const QUrl&)> open,
                     QWidget* parent)
    : QLabel(address, parent), address_(address), live_(live), open_(std::move(open)) {
  QFont font = DialogFont();
  QPalette colours = palette();
  if (live_) {
    font.setUnderline(true);
    colours.setColor(QPalette::WindowText, Qt::black);
    setCursor(Qt::PointingHandCursor);
  } else {
    colours.setColor(QPalette::WindowText, parent->palette().color(QPalette::WindowText));
    setCursor(Qt::ArrowCursor);
  }
  setFont(font);
  setPalette(colours);
}

QUrl TUrlLabel::Link() const {
  return QUrl(QStringLiteral("http://") + address_);
}

void TUrlLabel::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

void TUrlLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A click is a press and a release of the left button, both on the label.
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  if (click && live_ && open_) open_(Link());
}

TFormAbout::TFormAbout(QWidget* parent) : TFormAbout(parent, AboutDesktop{}) {}

TFormAbout::TFormAbout(QWidget* parent, AboutDesktop desktop) : QDialog(parent) {
  InitAboutResources();
  if (!desktop.canOpenWebPages) desktop.canOpenWebPages = DesktopOpensWebPages;
  if (!desktop.openUrl) desktop.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };

  setObjectName(QStringLiteral("FormAbout"));
  setWindowTitle(QStringLiteral("Tietoja Kirjainlaarista..."));
  // A tool window whose one title-bar button is close.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(246, 319);
  setFont(DialogFont());
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Button));
  setPalette(colours);
  setAutoFillBackground(true);

  QLabel* label1 = AddLabel(this, "Label1", QStringLiteral("Kirjainlaari"), 8, 16);
  QFont title = DialogFont();
  title.setBold(true);
  title.setPointSize(12);
  label1->setFont(title);
  label1->setGeometry(8, 16, 135, 20);

  lbVersion = new QLabel(kVersion, this);
  lbVersion->setObjectName(QStringLiteral("lbVersion"));
  lbVersion->setAlignment(Qt::AlignRight | Qt::AlignTop);
  lbVersion->setGeometry(197, 24, 43, 13);

  auto* bevel1 = new TopLine(this);
  bevel1->setObjectName(QStringLiteral("Bevel1"));
  bevel1->setGeometry(8, 40, 233, 17);

  auto* panel1 = new QFrame(this);
  panel1->setObjectName(QStringLiteral("Panel1"));
  panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel1->setLineWidth(1);
  panel1->setGeometry(138, 54, 102, 63);
  // The picture has a transparent ground, so the panel shows through it.
  auto* image1 = new QLabel(panel1);
  image1->setObjectName(QStringLiteral("Image1"));
  image1->setPixmap(QPixmap(QStringLiteral(":/about/about.png")));
  image1->setGeometry(1, 1, 100, 61);

  AddLabel(this, "Label2", QStringLiteral("Ohjelmointi"), 8, 56, true);
  AddLabel(this, "Label3", QStringLiteral("Kirjainlaari-projekti"), 8, 72);
  AddLabel(this, "Label4", QStringLiteral("Beta-testaus"), 8, 104, true);
  AddLabel(this, "Label5", QStringLiteral("Projektin automaattiset testit"), 8, 120);
  AddLabel(this, "Label6", QStringLiteral("Projektin kehittäjät"), 8, 136);
  AddLabel(this, "Label7", QStringLiteral("Erityiskiitokset alkukuvasta"), 8, 168, true);
  AddLabel(this, "Label8", QStringLiteral("Kirjainlaari-projektin kehittäjät"), 8, 184);
  AddLabel(this, "Label10", QStringLiteral("Internet"), 8, 208, true);

  // Whether the link is live is decided once, when the label is made.
  mdURLLabel1 = new TUrlLabel(HomePageAddress(), desktop.canOpenWebPages(), desktop.openUrl, this);
  mdURLLabel1->setObjectName(QStringLiteral("mdURLLabel1"));
  mdURLLabel1->setGeometry(8, 224, 145, 13);

  auto* bevel2 = new TopLine(this);
  bevel2->setObjectName(QStringLiteral("Bevel2"));
  bevel2->setGeometry(5, 280, 233, 17);

  auto* button1 = new QPushButton(QStringLiteral("OK"), this);
  button1->setObjectName(QStringLiteral("Button1"));
  button1->setGeometry(164, 288, 75, 25);
  button1->setDefault(true);
  connect(button1, &QPushButton::clicked, this, &QDialog::accept);
}

void TFormAbout::showEvent(QShowEvent* event) {
  FormShow();
  // Centred on the screen, not on the main window.
  const QScreen* where = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  if (where != nullptr) {
    move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameGeometry().size(),
                             where->availableGeometry())
             .topLeft());
  }
  QDialog::showEvent(event);
}

void TFormAbout::FormShow() {
  // Right-aligned, its right edge staying at 240 whatever the text's width.
  lbVersion->setText(kVersion);
  const int width = std::max(43, lbVersion->sizeHint().width());
  lbVersion->setGeometry(240 - width, 24, width, 13);
}

}  // namespace kl
