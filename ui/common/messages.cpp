/*
 * The three kinds of message differ in icon, title and text only: all go through one function,
 * which hands them to an installed hook or else runs a modal box until it is closed.
 */
#include "common/messages.h"

#include <QMessageBox>

namespace kl {
namespace {

MessageHook g_hook = nullptr;

void Show(QWidget* parent, MessageRecord::Kind kind, QMessageBox::Icon icon, const QString& title,
          const QString& text) {
  if (g_hook) {
    g_hook(MessageRecord{kind, title, text});
    return;
  }
  QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace

void ShowPlainMessage(QWidget* parent, const QString& text) {
  Show(parent, MessageRecord::Kind::Plain, QMessageBox::NoIcon, kAppTitle, text);
}

void ShowErrorMessage(QWidget* parent, const QString& text) {
  Show(parent, MessageRecord::Kind::Error, QMessageBox::Critical, QStringLiteral("Error"), text);
}

QString StandardErrorText(const QString& failureText) {
  // Only the last character is tested: "Disk full" becomes "Disk full.", "Disk full!" becomes
  // "Disk full!." and an empty text becomes a lone full stop.
  if (failureText.endsWith(u'.')) return failureText;
  return failureText + u'.';
}

void ShowStandardError(QWidget* parent, const QString& failureText) {
  Show(parent, MessageRecord::Kind::Standard, QMessageBox::Critical, kAppTitle,
       StandardErrorText(failureText));
}

void SetMessageHook(MessageHook hook) {
  g_hook = hook;
}

}  // namespace kl
