#include "main/help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "common/messages.h"

#ifdef _WIN32
// windows.h first: shellapi.h builds on it.
#include <windows.h>

#include <shellapi.h>
#endif

namespace kl {
namespace {

DesktopOpener& HelpOpener() {
  static DesktopOpener opener;
  return opener;
}

#ifdef _WIN32
// The shell's "open" for the page. The shell counts a handler started as the
// page opened, but a handler can start and give up at once: Wine's browser
// launcher with no browser to launch ends with a failure and shows nothing.
// So the handler is watched for a few seconds, without holding the window
// up, and one that ends with a failure is reported as a page not opened. A
// browser that hands the page to one already running ends with success.
constexpr int kWatchStepMs = 100;
constexpr int kWatchSteps = 50;

void WatchHandler(HANDLE process, QPointer<QWidget> parent, QString path, int step) {
  DWORD code = 0;
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  if (ended && GetExitCodeProcess(process, &code) && code != 0) {
    CloseHandle(process);
    ShowStandardError(parent, HelpNotOpenedText(path));
    return;
  }
  if (ended || step >= kWatchSteps) {
    CloseHandle(process);
    return;
  }
  QTimer::singleShot(kWatchStepMs, QCoreApplication::instance(),
                     [process, parent, path, step] { WatchHandler(process, parent, path, step + 1); });
}

// False when the shell found no handler or could not start it.
bool OpenWithShell(QWidget* parent, const QString& path) {
  const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.hwnd = parent ? reinterpret_cast<HWND>(parent->window()->winId()) : nullptr;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return false;
  // A handler reached through a running program (DDE) leaves no process.
  if (info.hProcess != nullptr) WatchHandler(info.hProcess, parent, path, 0);
  return true;
}
#endif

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
#ifdef _WIN32
  const bool handed = HelpOpener() ? HelpOpener()(url) : OpenWithShell(parent, path);
#else
  const bool handed = HelpOpener() ? HelpOpener()(url) : QDesktopServices::openUrl(url);
#endif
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
