#include "common/application.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include "common/messages.h"

namespace kl {

bool SetUpApplication(QApplication& app) {
  // Not the display name: Qt would append that to every window title.
  QApplication::setApplicationName(kAppTitle);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/kirjainlaari/kirjainlaari.png")));
  // The windows are laid out in pixels for "MS Sans Serif" 8 point; Liberation
  // Sans (Arial's metrics) keeps the captions inside their places.
  QFont::insertSubstitutions(
      QStringLiteral("MS Sans Serif"),
      {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
  static QTranslator translator;
  const bool loaded =
      translator.load(QStringLiteral("qtbase_fi"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  if (loaded) app.installTranslator(&translator);
  return loaded;
}

QString ProgramFolder() {
  return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + u'/');
}

}  // namespace kl
