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
  // What a handler makes of the page is its own business; only a page that
  // reached no handler at all is reported.
  const QUrl url = QUrl::fromLocalFile(QDir::fromNativeSeparators(path));
  const bool handed = HelpOpener() ? HelpOpener()(url) : QDesktopServices::openUrl(url);
  if (!handed) ShowStandardError(parent, HelpNotOpenedText(path));
}

QString HelpNotOpenedText(const QString& path) {
  return QStringLiteral("Ohjetiedostoa ") + path +
         QStringLiteral(" ei voitu avata: työpöydällä ei ole ohjelmaa, joka avaa sen");
}

void SetHelpOpener(DesktopOpener opener) {
  HelpOpener() = std::move(opener);
}

}  // namespace kl
