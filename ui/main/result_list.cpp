/*
 * Keeps the result rows as slices of one byte buffer and shows them through a table view with a
 * plain text delegate. SetRowCount and SetCell write to the buffer at once, while the view knows
 * only the first shown_ rows until Flush or FlushUpTo raises that number. A filter is a list of
 * row numbers between view and model, so view rows pass through SourceRow before they index the
 * buffer. Writing or announcing rows drops the filter first, because the insert and remove signals
 * carry unfiltered row numbers.
 */
#include "main/result_list.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "common/ansi.h"
#include "main/row_find.h"

namespace kl {

// The list starts with one empty row, as after a run that found nothing.
ResultListModel::ResultListModel(QObject* parent) : QAbstractListModel(parent) {
  rows_.resize(1);
  // Set directly, without insert signals, because no view can be attached during construction.
  shown_ = 1;
}

// Keeps shown_ at or below the row count. A negative count is taken as 0.
void ResultListModel::SetRowCount(std::int32_t rows) {
  DropFilter();
  const std::size_t wanted = rows < 0 ? 0 : static_cast<std::size_t>(rows);
  if (static_cast<int>(wanted) < shown_) {
    // The view must be told before the rows go: with 10 shown and 4 wanted, rows 4 to 9 are
    // removed.
    beginRemoveRows(QModelIndex(), static_cast<int>(wanted), shown_ - 1);
    rows_.resize(wanted);
    shown_ = static_cast<int>(wanted);
    endRemoveRows();
  } else {
    // Only rows the view has not heard of are added or cut here, so no signal is due. An added row
    // has an empty span and reads as empty text until SetCell fills it.
    rows_.resize(wanted);
  }
  if (rows_.empty()) text_.clear();
}

// Stores the text by the cheapest of three ways: restart the buffer, overwrite in place, or
// append. Views handed out earlier by Row may dangle or change afterwards.
void ResultListModel::SetCell(std::int32_t row, std::string_view text) {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return;
  DropFilter();
  Span& span = rows_[static_cast<std::size_t>(row)];
  if (rows_.size() == 1) {
    // The list is this one row (a run starts so): the buffer starts again,
    // keeping its memory.
    text_.assign(text);
    span.Offset = 0;
  } else if (text.size() <= span.Length) {
    // Replaces exactly as many bytes as the new text has, so the buffer keeps its length and the
    // other rows' offsets stay right. Writing 3 bytes over a row of 5 leaves 2 unused bytes behind
    // it.
    text_.replace(span.Offset, text.size(), text);
  } else {
    span.Offset = static_cast<std::uint32_t>(text_.size());
    text_.append(text);
  }
  span.Length = static_cast<std::uint32_t>(text.size());
  // A row still held back is unknown to the view, which reads its text once Flush announces it.
  if (row < shown_) {
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
  }
}

// The result points into text_ and holds only until the next write; Rows makes copies that last.
std::string_view ResultListModel::Row(std::int32_t row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return {};
  const Span& span = rows_[static_cast<std::size_t>(row)];
  return std::string_view(text_).substr(span.Offset, span.Length);
}

std::vector<std::string> ResultListModel::Rows() const {
  std::vector<std::string> rows;
  rows.reserve(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) rows.emplace_back(Row(static_cast<std::int32_t>(i)));
  return rows;
}

// Announces the held-back rows as one insertion: with 1 shown of 500, rows 1 to 499. The filter
// goes only when there is something to announce.
void ResultListModel::Flush() {
  const int total = static_cast<int>(rows_.size());
  if (total <= shown_) return;
  DropFilter();
  beginInsertRows(QModelIndex(), shown_, total - 1);
  shown_ = total;
  endInsertRows();
}

void ResultListModel::FlushUpTo(std::int32_t rows) {
  // A request past the end is capped at the rows there are, and one at or below shown_ does
  // nothing, so the shown part never shrinks here.
  const int upTo = std::min(static_cast<int>(rows_.size()), static_cast<int>(rows));
  if (upTo <= shown_) return;
  DropFilter();
  beginInsertRows(QModelIndex(), shown_, upTo - 1);
  shown_ = upTo;
  endInsertRows();
}

void ResultListModel::SetRowHeight(int pixels) {
  // A model reset makes attached views forget their selection, so an unchanged height must not
  // cause one.
  if (pixels == rowHeight_) return;
  beginResetModel();
  rowHeight_ = pixels;
  endResetModel();
}

std::int32_t ResultListModel::SetFilter(const RowMatcher& matcher) {
  // Comes first so that shown_ covers every row and the loop below misses none.
  Flush();
  if (matcher.Empty()) {
    ClearFilter();
    return shown_;
  }
  beginResetModel();
  filtered_ = true;
  matching_.clear();
  // Going upwards leaves matching_ in ascending order, which SourceRows relies on to return rows
  // in list order.
  for (int row = 0; row < shown_; ++row) {
    if (matcher.Matches(Row(row))) matching_.push_back(row);
  }
  endResetModel();
  return static_cast<std::int32_t>(matching_.size());
}

void ResultListModel::ClearFilter() {
  if (!filtered_) return;
  DropFilter();
}

// Does the reset for every path that leaves the filter. The flag changes between the begin and end
// calls because rowCount depends on it, and shrink_to_fit gives the memory back.
void ResultListModel::DropFilter() {
  if (!filtered_) return;
  beginResetModel();
  filtered_ = false;
  matching_.clear();
  matching_.shrink_to_fit();
  endResetModel();
}

std::int32_t ResultListModel::SourceRow(int viewRow) const {
  if (viewRow < 0 || viewRow >= rowCount()) return -1;
  return filtered_ ? matching_[static_cast<std::size_t>(viewRow)] : viewRow;
}

// Sorting and removing duplicates lets the caller pass overlapping ranges in any order. View rows
// that no longer exist are left out.
std::vector<std::int32_t> ResultListModel::SourceRows(std::vector<int> viewRows) const {
  std::sort(viewRows.begin(), viewRows.end());
  viewRows.erase(std::unique(viewRows.begin(), viewRows.end()), viewRows.end());
  std::vector<std::int32_t> rows;
  rows.reserve(viewRows.size());
  // The view's order is the list's order, the filter keeping it.
  for (int viewRow : viewRows) {
    if (const std::int32_t row = SourceRow(viewRow); row >= 0) rows.push_back(row);
  }
  return rows;
}

// Tests each view row at most once, the starting row last. With 5 rows and a start at 3 the order
// is 4, 0, 1, 2, 3.
int ResultListModel::NextMatch(int fromViewRow, const RowMatcher& matcher) const {
  const int count = rowCount();
  if (count == 0 || matcher.Empty()) return -1;
  // A start outside the view becomes -1, so that the first step lands on row 0 and the remainder
  // is never taken of a negative number.
  const int start = fromViewRow < 0 || fromViewRow >= count ? -1 : fromViewRow;
  for (int step = 1; step <= count; ++step) {
    const int viewRow = (start + step) % count;
    if (matcher.Matches(Row(SourceRow(viewRow)))) return viewRow;
  }
  return -1;
}

// Counts over the whole buffer, so held-back and filtered-out rows are included and the view is
// left as it is.
std::int32_t ResultListModel::CountMatches(const RowMatcher& matcher) const {
  std::int32_t count = 0;
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    if (matcher.Matches(Row(static_cast<std::int32_t>(row)))) ++count;
  }
  return count;
}

void ResultListModel::SetToolTipText(std::function<std::string(std::string_view row)> toolTip) {
  toolTip_ = std::move(toolTip);
}

int ResultListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return filtered_ ? static_cast<int>(matching_.size()) : shown_;
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  switch (role) {
    case Qt::DisplayRole:
      // Decoded on each request; the model keeps only the code page 1252 bytes.
      return FromAnsi(std::string(Row(SourceRow(index.row()))));
    case Qt::ToolTipRole: {
      const std::string_view row = Row(SourceRow(index.row()));
      if (!toolTip_ || row.empty()) return {};
      // Computed when a tip is asked for, so a replaced function takes effect without a signal.
      const std::string tip = toolTip_(row);
      if (tip.empty()) return {};
      return FromAnsi(tip);
    }
    case Qt::SizeHintRole:
      return QSize(221, rowHeight_);
    default:
      return {};
  }
}

Qt::ItemFlags ResultListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

namespace {

// Draws a row as the grid does: its text on one line, the selection as a
// highlighted bar. Much cheaper than the styled delegate, which matters
// because the view repaints while a run adds rows.
class RowDelegate final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    if (selected) painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    painter->drawText(option.rect.adjusted(2, 0, -2, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    if (option.state & QStyle::State_HasFocus) {
      QStyleOptionFocusRect focus;
      // Copies only the part common to all style options, such as the rectangle and state; the
      // focus option's own background colour is set next.
      focus.QStyleOption::operator=(option);
      focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
      const QWidget* widget = option.widget;
      QStyle* style = widget ? widget->style() : QApplication::style();
      style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
  }
};

}  // namespace

ResultListView::ResultListView(QWidget* parent) : QTableView(parent) {
  // A view does not own its delegate, so the parent given here is what deletes it.
  setItemDelegate(new RowDelegate(this));
  horizontalHeader()->hide();
  verticalHeader()->hide();
  // The single column takes the whole viewport width, which ToolTipAt then measures the text
  // against.
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Lowered so that a style's larger minimum cannot make the rows taller than the height asked
  // for.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(14);
  setShowGrid(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // Whole rows, several at once (Shift and Ctrl), for copying or saving them.
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  verticalScrollBar()->setTracking(true);
  setTextElideMode(Qt::ElideNone);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setTabKeyNavigation(false);
}

void ResultListView::SetModel(ResultListModel* model) {
  model_ = model;
  setModel(model);
  // The header, not the size hint, fixes the row height. This replaces a height that ApplyFont set
  // while there was no model.
  if (model_) verticalHeader()->setDefaultSectionSize(model_->RowHeight());
}

QString ResultListView::ToolTipAt(QPoint pos) const {
  const QModelIndex index = indexAt(pos);
  if (!index.isValid()) return {};
  const QString text = index.data(Qt::DisplayRole).toString();
  const QString own = index.data(Qt::ToolTipRole).toString();
  // The delegate draws the text 2 pixels in from each side of the column.
  const bool cut = fontMetrics().horizontalAdvance(text) + 4 > columnWidth(index.column());
  if (!cut) return own;
  return own.isEmpty() ? text : text + u'\n' + own;
}

bool ResultListView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = ToolTipAt(help->pos());
    if (tip.isEmpty()) {
      // A tip from another row may still be showing.
      QToolTip::hideText();
      event->ignore();
    } else {
      // The row's rectangle makes the tip disappear once the pointer leaves that row.
      QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(indexAt(help->pos())));
    }
    return true;
  }
  return QTableView::viewportEvent(event);
}

int ResultListView::RowHeight() const {
  return verticalHeader()->defaultSectionSize();
}

std::vector<std::int32_t> ResultListView::SelectedRows() const {
  std::vector<int> viewRows;
  if (!model_ || !selectionModel()) return {};
  // The selection's ranges, not its indexes one by one: a whole list selected
  // is one range.
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    for (int row = range.top(); row <= range.bottom(); ++row) viewRows.push_back(row);
  }
  // Ranges are in view rows; the model turns them into list rows, which differ under a filter.
  return model_->SourceRows(std::move(viewRows));
}

ResultListView::WordUnder ResultListView::WordAt(QPoint pos) const {
  WordUnder under;
  const QModelIndex index = indexAt(pos);
  if (!model_ || !index.isValid()) return under;
  under.Row = model_->SourceRow(index.row());
  const std::string_view row = model_->Row(under.Row);
  const QString text = FromAnsi(std::string(row));
  // The delegate draws the text 2 pixels in from the cell's left edge.
  const int x = pos.x() - visualRect(index).left() - 2;
  const int word = WordIndexAt(text, x, QFontMetrics(font()));
  // Row is already set here, so a point beside the text still tells which row it is on.
  if (word < 0) return under;
  // Splitting keeps empty parts, so the numbering agrees with WordIndexAt even where two spaces
  // meet.
  const QStringList words = text.split(u' ');
  under.Word = ToAnsi(words.value(word));
  return under;
}

// Measures ever longer prefixes of the text instead of adding up word widths. If each character is
// 6 pixels wide, "ab cd" gives word 0 for x below 18, word 1 below 30 and -1 from there on.
int WordIndexAt(const QString& text, int x, const QFontMetrics& metrics) {
  if (x < 0 || text.isEmpty()) return -1;
  int index = 0;
  qsizetype start = 0;
  while (start <= text.size()) {
    qsizetype end = text.indexOf(u' ', start);
    if (end < 0) end = text.size();
    // The word and the space after it.
    const qsizetype through = std::min(end + 1, text.size());
    // An empty word, from a leading or doubled space, has nothing to point at and gives -1.
    if (x < metrics.horizontalAdvance(text.left(through))) return end > start ? index : -1;
    if (end >= text.size()) break;
    start = end + 1;
    ++index;
  }
  return -1;
}

int RowHeightFor(std::int32_t pointSize, int logicalDpi) {
  // Size 8 at 96 DPI is 10.67 pixels, rounded to 11, so the height is -11 and the row 3 + 11 = 14
  // pixels.
  const long height = -std::lround(static_cast<double>(pointSize) * logicalDpi / 72.0);
  return static_cast<int>(3 - height);
}

std::int32_t DrawnPointSize(std::int32_t pointSize) {
  return pointSize > 0 ? pointSize : kDefaultPointSize;
}

void ResultListView::ApplyFont(const QString& family, std::int32_t pointSize) {
  QFont grid = font();
  if (!family.isEmpty()) grid.setFamily(family);
  // A size of 0 or below is kept in the settings as given, but would draw
  // glyphs of a pixel or none: such a list is drawn at the default size.
  const std::int32_t drawnSize = DrawnPointSize(pointSize);
  grid.setPointSize(drawnSize);
  setFont(grid);
  const int height = RowHeightFor(drawnSize, logicalDpiY());
  // Model and header must get the same height: SetModel reads it back from the model, RowHeight
  // from the header.
  if (model_) model_->SetRowHeight(height);
  verticalHeader()->setDefaultSectionSize(height);
}

}  // namespace kl
