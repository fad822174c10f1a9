#include "common/messages.h"

#include <QMessageBox>
#include <QScreen>
#include <algorithm>

namespace kl {
namespace {

MessageHook g_hook = nullptr;

// Room for the frame a window manager puts round a box, before it has done so
// (as FrameMarginsOrGuess leaves).
constexpr QMargins kFrameRoom(8, 32, 8, 8);
// More than any box can show on any screen; laying out a longer text (a
// pasted book) would take seconds before the box could be fitted.
constexpr qsizetype kMostCharacters = 4000;

// The text with its middle left out when longer than `keep` characters: the
// start says what happened, the end often why.
QString WithoutMiddle(const QString& text, qsizetype keep) {
  if (text.size() <= keep) return text;
  const qsizetype tail = keep / 3;
  return text.left(keep - tail) + u'\u2026' + text.right(tail);
}

// Qt keeps a box as wide as the screen at most, but not as high: a long text
// wraps into lines enough to push the OK button off the screen. Once the box
// has been sized for its text, the text is shortened until the box fits; the
// main window's OnScreenKeeper then moves it wholly onto the screen.
class ScreenBoundBox final : public QMessageBox {
public:
  using QMessageBox::QMessageBox;

protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    const QScreen* screen = this->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry().marginsRemoved(kFrameRoom);
    const QString whole = text();
    qsizetype keep = whole.size();
    while ((height() > area.height() || width() > area.width()) && keep > 100) {
      const double share = std::min(static_cast<double>(area.height()) / height(),
                                    static_cast<double>(area.width()) / width());
      keep = std::max<qsizetype>(100, static_cast<qsizetype>(static_cast<double>(keep) * share * 0.9));
      setText(WithoutMiddle(whole, keep));
    }
  }
};

void Show(QWidget* parent, MessageRecord::Kind kind, QMessageBox::Icon icon, const QString& title,
          const QString& text) {
  if (g_hook) {
    g_hook(MessageRecord{kind, title, text});
    return;
  }
  ScreenBoundBox box(icon, title, QString(), QMessageBox::Ok, parent);
  // The program's texts are plain: a source or a path that looks like HTML
  // is shown as typed.
  box.setTextFormat(Qt::PlainText);
  box.setText(WithoutMiddle(text, kMostCharacters));
  box.exec();
}

}  // namespace

void ShowPlainMessage(QWidget* parent, const QString& text) {
  Show(parent, MessageRecord::Kind::Plain, QMessageBox::NoIcon, kAppTitle, text);
}

void ShowErrorMessage(QWidget* parent, const QString& text) {
  Show(parent, MessageRecord::Kind::Error, QMessageBox::Critical, QStringLiteral("Error"), text);
}

QString StandardErrorText(const QString& failureText) {
  // Only the last character is tested: "Disk full" becomes "Disk full.", "Disk full!" becomes
  // "Disk full!." and an empty text becomes a lone full stop.
  if (failureText.endsWith(u'.')) return failureText;
  return failureText + u'.';
}

void ShowStandardError(QWidget* parent, const QString& failureText) {
  Show(parent, MessageRecord::Kind::Standard, QMessageBox::Critical, kAppTitle,
       StandardErrorText(failureText));
}

void SetMessageHook(MessageHook hook) {
  g_hook = hook;
}

}  // namespace kl
