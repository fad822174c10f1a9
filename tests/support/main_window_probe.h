#pragma once
// What the start-up probes (the Linux package's and the Windows program's)
// look for in a running program that they were loaded into: its main window,
// that window's status panels and the word count in them, and any message box
// on the way, which a probe reports and closes so that it cannot hold the
// check up. Header-only: each probe is a plugin of its own.

#include <QApplication>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QStatusBar>
#include <QString>
#include <QWidget>

namespace kl::probe {

/// The main window: the visible top-level window with a status bar in it.
inline QWidget* VisibleMainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->findChild<QStatusBar*>() != nullptr) return widget;
  }
  return nullptr;
}

/// The status panels: the labels in the status bars, in the order they were made.
inline QList<QLabel*> StatusPanels(QWidget* window) {
  QList<QLabel*> panels;
  for (QStatusBar* bar : window->findChildren<QStatusBar*>()) {
    panels += bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
  }
  return panels;
}

/// True once a status panel shows the dictionary's word count.
inline bool ShowsWordCount(QWidget* window) {
  for (QLabel* label : StatusPanels(window)) {
    if (label->text().endsWith(QStringLiteral(" sanaa muistissa"))) return true;
  }
  return false;
}

/// Hands each visible message box's text to `report`, then closes the box.
template <typename Report>
void CloseMessageBoxes(Report report) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box == nullptr || !box->isVisible()) continue;
    report(box->text());
    box->done(QMessageBox::Ok);
  }
}

}  // namespace kl::probe
