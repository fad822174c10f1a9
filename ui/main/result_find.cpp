// The find dialog's commands over the result list (see result_find.h).

#include "main/result_find.h"

#include <QItemSelectionModel>
#include <QScreen>
#include <QWidget>

#include "main/result_list.h"
#include "main/row_find.h"

namespace kl {

// Showing, counting and selecting rows each flush the held-back rows first, then give the model a
// RowMatcher built from the text, so all three agree on what matches. The dialog is made on first
// use and calls back into this object. The window, model and view are held by reference and must
// outlive it.
ResultFind::ResultFind(QWidget& window, ResultListModel& model, ResultListView& view,
                       std::function<void()> flushRows)
    : window_(window), model_(model), view_(view), flushRows_(std::move(flushRows)) {}

ResultFind::~ResultFind() {
  // If the parent window has already deleted the dialog, the QPointer is null and this does
  // nothing.
  delete dialog_;
}

void ResultFind::Open() {
  if (!dialog_) {
    dialog_ = new TFormEtsi(&window_, *this);
    // Beside the window, not over the list whose rows it finds: to its right,
    // or to its left when the screen has no room there.
    const QRect frame = window_.frameGeometry();
    const QRect screen = window_.screen() ? window_.screen()->availableGeometry() : QRect();
    const int width = dialog_->width() + 16;  // room for its frame
    int left = frame.right() + 1;
    if (!screen.isNull() && left + width > screen.right()) left = frame.left() - width;
    // With a screen from 0 to 1919, a frame from 300 to 1700 and a width of 416, the right side
    // would reach 2117 and the left side starts at -116, so the dialog is not moved.
    if (screen.isNull() || left >= screen.left()) dialog_->move(left, frame.top() + 40);
  }
  dialog_->show();
  dialog_->raise();
  dialog_->activateWindow();
}

void ResultFind::FindNext() {
  if (!dialog_ || dialog_->Text().empty()) {
    Open();
    return;
  }
  dialog_->FindNext();
}

void ResultFind::Refresh() {
  if (dialog_ && dialog_->isVisible()) dialog_->Refresh();
}

void ResultFind::SetEnabled(bool enabled) {
  if (dialog_) dialog_->setEnabled(enabled);
}

std::int32_t ResultFind::ShowRowsWith(const std::string& text) {
  flushRows_();
  return model_.SetFilter(RowMatcher(text));
}

void ResultFind::ShowAllRows() {
  model_.ClearFilter();
}

std::int32_t ResultFind::CountRowsWith(const std::string& text) {
  flushRows_();
  return model_.CountMatches(RowMatcher(text));
}

bool ResultFind::SelectNextRowWith(const std::string& text) {
  flushRows_();
  // With no current row, row() is -1.
  const int next = model_.NextMatch(view_.currentIndex().row(), RowMatcher(text));
  if (next < 0) return false;
  const QModelIndex index = model_.index(next);
  // The found row becomes current, so the next call continues from it.
  view_.selectionModel()->setCurrentIndex(index,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view_.scrollTo(index);
  return true;
}

}  // namespace kl
