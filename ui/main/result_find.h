#pragma once
// Finding in the result list: the find dialog ("&Etsi…", "Etsi &seuraava")
// and what it asks of the list. The dialog forwards its text; this class
// filters, counts and selects the list's rows with one matching rule, so that
// the main window only connects the commands to it.

#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>

#include "etsi/etsi.h"

class QWidget;

namespace kl {

class ResultListModel;
class ResultListView;

class ResultFind final : public FindTarget {
public:
  /// `window` is the main window (the dialog's parent, beside which it opens);
  /// `flushRows` tells the view of every row held back before the rows are read.
  ResultFind(QWidget& window, ResultListModel& model, ResultListView& view, std::function<void()> flushRows);
  /// The dialog shows every row as it closes: it goes while the list is whole.
  ~ResultFind() override;
  ResultFind(const ResultFind&) = delete;
  ResultFind& operator=(const ResultFind&) = delete;

  /// "&Etsi…": the dialog, made at first use beside the window, shown and raised.
  void Open();
  /// "Etsi &seuraava": the dialog's text found again; the dialog itself while it has none.
  void FindNext();
  /// After a run or a new order has rewritten the list: the dialog's filter and count again.
  void Refresh();
  /// The dialog follows the window's commands: not during a run.
  void SetEnabled(bool enabled);
  TFormEtsi* Dialog() const { return dialog_; }

  std::int32_t ShowRowsWith(const std::string& text) override;
  void ShowAllRows() override;
  std::int32_t CountRowsWith(const std::string& text) override;
  bool SelectNextRowWith(const std::string& text) override;

private:
  QWidget& window_;
  ResultListModel& model_;
  ResultListView& view_;
  std::function<void()> flushRows_;
  QPointer<TFormEtsi> dialog_;
};

}  // namespace kl
