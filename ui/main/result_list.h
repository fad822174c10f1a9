#pragma once
// The one-column result list: a list model of code page 1252 rows and a view
// with uniform rows, whole-row selection, no editing and a vertical scroll bar
// only.
//
// A run writes up to 32766 rows one anagram at a time. Rows added beyond what
// the view knows are held back and announced to the view in one insertion when
// the window next processes its events (Flush), so that the run does not pay
// for one insertion per anagram.

#include <QAbstractListModel>
#include <QPoint>
#include <QTableView>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QFontMetrics;

namespace kl {

class RowMatcher;

class ResultListModel final : public QAbstractListModel {
  Q_OBJECT
public:
  explicit ResultListModel(QObject* parent = nullptr);

  /// The number of rows, pending ones included (SetResultRowCount).
  void SetRowCount(std::int32_t rows);
  /// The text of a row, rows counted from 0 (SetResultCell). A row beyond the
  /// count is ignored.
  void SetCell(std::int32_t row, std::string_view text);
  /// Announces the rows held back to the view.
  void Flush();
  /// Announces held-back rows only as far as row `rows` - 1 (a screenful).
  void FlushUpTo(std::int32_t rows);
  /// All rows, pending ones included, top to bottom.
  std::vector<std::string> Rows() const;
  /// One row, pending or not.
  std::string_view Row(std::int32_t row) const;
  std::int32_t RowCountWithPending() const { return static_cast<std::int32_t>(rows_.size()); }
  void SetRowHeight(int pixels);
  int RowHeight() const { return rowHeight_; }

  /// Shows only the rows that hold the matcher's text (the rows held back are
  /// announced first) and returns how many; an empty text shows every row.
  std::int32_t SetFilter(const RowMatcher& matcher);
  /// Shows every row again.
  void ClearFilter();
  bool IsFiltered() const { return filtered_; }
  /// The row (counted among all rows) that the view's row `viewRow` shows; -1
  /// for a row the view does not have.
  std::int32_t SourceRow(int viewRow) const;
  /// The rows of the view's rows, in the list's order, each once.
  std::vector<std::int32_t> SourceRows(std::vector<int> viewRows) const;
  /// The first view row after `fromViewRow` (-1: from the top) whose row holds
  /// the text, going round past the end; -1 when no row holds it.
  int NextMatch(int fromViewRow, const RowMatcher& matcher) const;
  /// How many of all rows hold the text.
  std::int32_t CountMatches(const RowMatcher& matcher) const;

  /// The tool tip of a row, from its text (code page 1252); none when empty.
  void SetToolTipText(std::function<std::string(std::string_view row)> toolTip);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
  // The rows' texts lie one after another in one buffer, so that a run's
  // thousands of rows cost no allocation each; a row written again gets its
  // new text at the end of the buffer.
  struct Span {
    std::uint32_t Offset = 0;
    std::uint32_t Length = 0;
  };
  void DropFilter();

  std::vector<Span> rows_;
  std::string text_;
  int shown_ = 0;  // rows the view has been told of
  int rowHeight_ = 14;
  bool filtered_ = false;
  std::vector<std::int32_t> matching_;  // while filtered: the rows shown, in order
  std::function<std::string(std::string_view)> toolTip_;
};

/// The view of the result list (`sgAnagrammit`): one column 221 pixels wide,
/// no headings, rows of one fixed height. A table view keeps uniform rows
/// without laying out each row, which a list view does on every insertion.
class ResultListView final : public QTableView {
  Q_OBJECT
public:
  explicit ResultListView(QWidget* parent = nullptr);
  void SetModel(ResultListModel* model);
  int RowHeight() const;
  ResultListModel* Model() const { return model_; }
  /// The selected rows, counted among all rows, in the list's order.
  std::vector<std::int32_t> SelectedRows() const;
  /// The word of the row under `pos` (viewport coordinates) in code page 1252,
  /// with the row; an empty word when the point is beside the text or below
  /// the rows.
  struct WordUnder {
    std::int32_t Row = -1;
    std::string Word;
  };
  WordUnder WordAt(QPoint pos) const;

  /// The font name (empty: unchanged) and point size, and the row height 3 - H,
  /// H being minus the font's pixel height for the size at this screen's DPI.
  /// A size of 0 or below is drawn at the default size (DrawnPointSize).
  void ApplyFont(const QString& family, std::int32_t pointSize);

  /// The tool tip at `pos` (viewport coordinates): a row too long for the
  /// column, shown whole, above the row's own tip (its score); "" for none.
  QString ToolTipAt(QPoint pos) const;

protected:
  bool viewportEvent(QEvent* event) override;

private:
  ResultListModel* model_ = nullptr;
};

/// The index of the word (words separated by single spaces) that lies under
/// `x` pixels from the start of `text` drawn with `metrics`; a point on a
/// space belongs to the word before it. -1 before the text or past its end.
int WordIndexAt(const QString& text, int x, const QFontMetrics& metrics);

/// The row height for a point size at a DPI: 3 - H, H = -round(size * dpi / 72).
int RowHeightFor(std::int32_t pointSize, int logicalDpi);

/// The list's default size, "MS Sans Serif" 8 as at a first start.
inline constexpr std::int32_t kDefaultPointSize = 8;
/// The size the list is drawn at for a size of the settings: itself when
/// positive, else the default size.
std::int32_t DrawnPointSize(std::int32_t pointSize);

}  // namespace kl
