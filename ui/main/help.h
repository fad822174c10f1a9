#pragma once
// The help command: opens ohjeet/index.html beside the program with the
// desktop's default handler, or says that it is missing. A desktop without a
// handler for the page (no web browser) is said so too, naming the file,
// since otherwise the command would do nothing at all; on Windows so is a
// handler that starts and ends at once with a failure, a moment later.

#include <QString>
#include <functional>

class QUrl;
class QWidget;

namespace kl {

/// The help page's full path: `programFolder`, "ohjeet", "index.html", with
/// the platform's separators.
QString HelpFilePath(const QString& programFolder);

/// Opens the help page beside the program (`programFolder` ends in a separator).
void Ohjeet(QWidget* parent, const QString& programFolder);

/// The failure's text when the desktop has no handler for the help page.
QString HelpNotOpenedText(const QString& path);

/// Hands a file or an address to the desktop's default handler; false when the
/// desktop could not hand it to anything. Tests put a recorder in place, so
/// that nothing is really opened (empty: the desktop).
using DesktopOpener = std::function<bool(const QUrl&)>;
void SetHelpOpener(DesktopOpener opener);

}  // namespace kl
