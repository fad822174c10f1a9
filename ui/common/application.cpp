#include "common/application.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "common/messages.h"
#include "common/program_style.h"

// The pictures are compiled into the static `ui` library, whose resource
// object the linker would otherwise leave out.
static void InitPictures() {
  Q_INIT_RESOURCE(kirjainlaari);
}

namespace kl {

void InitResources() {
  static const bool done = [] {
    InitPictures();
    return true;
  }();
  (void)done;
}

bool SetUpApplication(QApplication& app) {
  InitResources();
  // Not the display name: Qt would append that to every window title.
  QApplication::setApplicationName(kAppTitle);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/kirjainlaari/kirjainlaari.png")));
  // The windows are laid out in pixels for "MS Sans Serif" 8 point; Liberation
  // Sans (Arial's metrics) keeps the captions inside their places.
  QFont::insertSubstitutions(
      QStringLiteral("MS Sans Serif"),
      {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
  QApplication::setStyle(CreateProgramStyle());
  // Qt's own texts and formats in Finnish, whatever the desktop's language.
  QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
  static QTranslator translator;
  const bool loaded =
      translator.load(QStringLiteral("qtbase_fi"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  if (loaded) app.installTranslator(&translator);
  return loaded;
}

QFont WindowFont() {
  QFont font(QStringLiteral("MS Sans Serif"), 8);
  if (QFontInfo(font).family() != font.family()) font.setPointSizeF(7.5);
  return font;
}

QString ProgramFolder() {
  return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + u'/');
}

}  // namespace kl
