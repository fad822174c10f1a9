// Kirjainlaari: the program's entry point. The program has no command line and
// no configuration but its settings key.

#include <QApplication>
#include <QSessionManager>

#include "common/application.h"
#include "common/end_signals.h"
#include "main/mainform.h"
#include "settings/registry.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  kl::SetUpApplication(app);
#ifdef KL_APP_ID
  QGuiApplication::setDesktopFileName(QStringLiteral(KL_APP_ID));
#endif

  // Before the window's start-up, whose message boxes (a damaged settings
  // file, a missing dictionary) wait for the user: a signal then ends the
  // program as a close does, not by its default action. The window is found
  // when the signal is handled, which is only ever inside its start-up or later.
  // The close releases windows, so the list is not walked on after it.
  kl::HandleEndSignals(&app, [] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (auto* form = qobject_cast<kl::TMainForm*>(window)) return form->EndAsClosed();
    }
  });
  kl::TMainForm MainForm(kl::CreateUserRegistry(), kl::ProgramFolder());
#if QT_CONFIG(sessionmanager)
  // The query before a log-off or shutdown.
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &MainForm,
                   [&MainForm](QSessionManager& manager) {
                     if (!MainForm.CommitData() && manager.allowsInteraction()) manager.cancel();
                   });
#endif
  MainForm.show();
  MainForm.CreateFormAbout();
  return app.exec();
}
