#pragma once
// The help command: opens ohjeet/index.html beside the program with the
// desktop's default handler, or says that it is missing.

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

/// Hands a file or an address to the desktop's default handler. Tests put a
/// recorder in place, so that nothing is really opened (empty: the desktop).
using DesktopOpener = std::function<void(const QUrl&)>;
void SetHelpOpener(DesktopOpener opener);

}  // namespace kl
