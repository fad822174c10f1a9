#pragma once
// What the program sets on its application object before the first window:
// the title "Kirjainlaari", the window icon, Qt's own Finnish translations (so
// that the standard dialogs and buttons speak Finnish) and the font that
// stands in for "MS Sans Serif", which this platform does not have.

class QApplication;
class QString;

namespace kl {

/// Registers the program's pictures (done by SetUpApplication and by the
/// windows themselves, so that tests need not call it).
void InitResources();

/// Sets up the application; true when the Finnish translations were found.
bool SetUpApplication(QApplication& app);

/// The program's folder, with its trailing separator: the dictionary and the
/// help pages lie beside the program.
QString ProgramFolder();

}  // namespace kl
