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

  kl::TMainForm MainForm(kl::CreateUserRegistry(), kl::ProgramFolder());
#if QT_CONFIG(sessionmanager)
  // The query before a log-off or shutdown.
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &MainForm,
                   [&MainForm](QSessionManager& manager) {
                     if (!MainForm.CommitData() && manager.allowsInteraction()) manager.cancel();
                   });
#endif
  kl::HandleEndSignals(&MainForm, [&MainForm] { MainForm.EndAsClosed(); });
  MainForm.show();
  MainForm.CreateFormAbout();
  return app.exec();
}
