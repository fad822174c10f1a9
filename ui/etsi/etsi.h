#pragma once
// The find dialog (FormEtsi): a text to find in the result list, either shown
// as the only rows of the list or jumped to row by row. The dialog stays open
// beside the main window, which keeps the list and does the finding; the
// dialog only forwards its text. Closing it shows every row again.

#include <QDialog>
#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kl {

/// What the dialog asks of the result list (texts in code page 1252).
class FindTarget {
public:
  virtual ~FindTarget() = default;
  /// Shows only the rows that hold `text` (an empty text: every row) and
  /// returns how many rows are shown.
  virtual std::int32_t ShowRowsWith(const std::string& text) = 0;
  /// Shows every row.
  virtual void ShowAllRows() = 0;
  /// How many of the rows hold `text`.
  virtual std::int32_t CountRowsWith(const std::string& text) = 0;
  /// Selects and shows the next row after the current one that holds `text`,
  /// going round past the end; false when no row holds it.
  virtual bool SelectNextRowWith(const std::string& text) = 0;
};

/// The line under the text: how many rows hold it.
QString MatchCountText(std::int32_t matches);

class TFormEtsi final : public QDialog {
  Q_OBJECT
public:
  TFormEtsi(QWidget* parent, FindTarget& target);

  /// The text as typed, in code page 1252.
  std::string Text() const;
  bool OnlyMatchingRows() const;
  /// The filter applied again and the matches counted: after a run has
  /// rewritten the list.
  void Refresh();
  /// "Etsi seuraava".
  void FindNext();

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  FindTarget& target_;
  QLabel* Label1 = nullptr;
  QLineEdit* edEtsi = nullptr;
  QCheckBox* cbSuodata = nullptr;
  QLabel* lbOsumat = nullptr;
  QPushButton* btSeuraava = nullptr;
  QPushButton* btSulje = nullptr;
};

}  // namespace kl
