#include "main/help.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "common/messages.h"

namespace kl {
namespace {

DesktopOpener& HelpOpener() {
  static DesktopOpener opener;
  return opener;
}

}  // namespace

QString HelpFilePath(const QString& programFolder) {
  QString folder = QDir::fromNativeSeparators(programFolder);
  if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
  return QDir::toNativeSeparators(folder + QStringLiteral("ohjeet/index.html"));
}

void Ohjeet(QWidget* parent, const QString& programFolder) {
  const QString path = HelpFilePath(programFolder);
  if (!QFileInfo(path).isFile()) {
    ShowPlainMessage(parent, QStringLiteral("Ohjetiedostoa ") + path + QStringLiteral(" ei löydy!"));
    return;
  }
  // Whatever the desktop makes of the page is its own business: nothing is
  // reported either way.
  const QUrl url = QUrl::fromLocalFile(QDir::fromNativeSeparators(path));
  if (HelpOpener()) {
    HelpOpener()(url);
  } else {
    QDesktopServices::openUrl(url);
  }
}

void SetHelpOpener(DesktopOpener opener) {
  HelpOpener() = std::move(opener);
}

}  // namespace kl
