#pragma once
// What the program sets on its application object before the first window:
// the title "Kirjainlaari", the window icon, the windows' style, Qt's own
// Finnish translations and the Finnish locale (so that the standard dialogs and
// buttons speak Finnish) and the font that stands in for "MS Sans Serif",
// which this platform does not have.

#include <QFont>

class QApplication;
class QString;

namespace kl {

/// Registers the program's pictures (done by SetUpApplication and by the
/// windows themselves, so that tests need not call it).
void InitResources();

/// The font of the windows and their controls: "MS Sans Serif" 8 where it is
/// installed; elsewhere its stand-in at 7.5 points, 11 pixels high at 96 dots
/// per inch like "MS Sans Serif" 8, since the stand-in at 8 points is wider
/// and the captions would run into each other in their places.
QFont WindowFont();

/// Sets up the application; true when the Finnish translations were found.
bool SetUpApplication(QApplication& app);

/// The program's folder, with its trailing separator: the dictionary and the
/// help pages lie beside the program.
QString ProgramFolder();

}  // namespace kl
