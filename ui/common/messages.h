#pragma once
// The program's three message boxes, each kept on the screen whatever its text.

#include <QString>

class QWidget;

namespace kl {

/// The application's title, caption of its plain messages and error box.
inline const QString kAppTitle = QStringLiteral("Kirjainlaari");

/// No icon, titled "Kirjainlaari", one OK button; returns when closed.
void ShowPlainMessage(QWidget* parent, const QString& text);

/// Error icon, titled "Error", one OK button: refused requests.
void ShowErrorMessage(QWidget* parent, const QString& text);

/// The application's standard error box for failures of the platform: error
/// icon, titled "Kirjainlaari", the failure's text with a full stop added when
/// it does not end in one.
void ShowStandardError(QWidget* parent, const QString& failureText);

/// The text the standard error box shows for a failure's text.
QString StandardErrorText(const QString& failureText);

/// Tests replace the boxes with a recorder, so that no modal box blocks them.
struct MessageRecord {
  enum class Kind { Plain, Error, Standard } kind;
  QString title;
  QString text;
};
using MessageHook = void (*)(const MessageRecord&);
/// Installs a hook that receives every box instead of showing it (nullptr: show again).
void SetMessageHook(MessageHook hook);

}  // namespace kl
