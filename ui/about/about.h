#pragma once
// The About dialog: name, version, credits, a picture and the home-page link.

#include <QDialog>
#include <QLabel>
#include <QUrl>
#include <functional>

namespace kl {

/// The desktop as the About dialog's link sees it. Each member left empty
/// means the real desktop; tests put their own in place.
struct AboutDesktop {
  /// Whether the desktop has a default handler for web pages.
  std::function<bool()> canOpenWebPages{};
  /// Hands an address to the desktop's default handler.
  std::function<void(const QUrl&)> openUrl{};
};

/// Whether this desktop can open web pages. On Windows both ".html" and ".htm"
/// must have an "open" command; on other Unix desktops xdg-open must be there
/// and a default handler must be set for http addresses.
bool DesktopOpensWebPages();

/// The home page's address, without "http://" (set when the program is built).
QString HomePageAddress();

/// A label that shows an address. Live, it looks like a link (black,
/// underlined, a hand cursor) and a click opens "http://" + the address; plain,
/// it is ordinary text and a click does nothing.
class TUrlLabel final : public QLabel {
  Q_OBJECT
public:
  TUrlLabel(const QString& address, bool live, std::function<void(const QUrl&)> open, QWidget* parent);
  bool IsLive() const { return live_; }
  QUrl Link() const;

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QString address_;
  bool live_;
  bool pressed_ = false;
  std::function<void(const QUrl&)> open_;
};

/// The About dialog. The program makes it once and shows it modally with
/// exec() each time; closing it hides it.
class TFormAbout final : public QDialog {
  Q_OBJECT
public:
  explicit TFormAbout(QWidget* parent = nullptr);
  TFormAbout(QWidget* parent, AboutDesktop desktop);

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FormShow();

  QLabel* lbVersion = nullptr;
  TUrlLabel* mdURLLabel1 = nullptr;
};

}  // namespace kl
