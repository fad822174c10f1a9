#include "main/result_list.h"

#include <QScrollBar>
#include <cmath>

#include "common/ansi.h"

namespace kl {

// The list starts with one empty row, as after a run that found nothing.
ResultListModel::ResultListModel(QObject* parent) : QAbstractListModel(parent) {
  rows_.resize(1);
  shown_ = 1;
}

void ResultListModel::SetRowCount(std::int32_t rows) {
  const std::size_t wanted = rows < 0 ? 0 : static_cast<std::size_t>(rows);
  if (static_cast<int>(wanted) < shown_) {
    beginRemoveRows(QModelIndex(), static_cast<int>(wanted), shown_ - 1);
    rows_.resize(wanted);
    shown_ = static_cast<int>(wanted);
    endRemoveRows();
    return;
  }
  rows_.resize(wanted);
}

void ResultListModel::SetCell(std::int32_t row, const std::string& text) {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return;
  rows_[static_cast<std::size_t>(row)] = text;
  if (row < shown_) {
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
  }
}

void ResultListModel::Flush() {
  const int total = static_cast<int>(rows_.size());
  if (total <= shown_) return;
  beginInsertRows(QModelIndex(), shown_, total - 1);
  shown_ = total;
  endInsertRows();
}

void ResultListModel::SetRowHeight(int pixels) {
  if (pixels == rowHeight_) return;
  beginResetModel();
  rowHeight_ = pixels;
  endResetModel();
}

int ResultListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_;
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= shown_) return {};
  switch (role) {
    case Qt::DisplayRole:
      return FromAnsi(rows_[static_cast<std::size_t>(index.row())]);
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

ResultListView::ResultListView(QWidget* parent) : QListView(parent) {
  setUniformItemSizes(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  verticalScrollBar()->setTracking(true);
  setTextElideMode(Qt::ElideNone);
  setWordWrap(false);
  setLayoutMode(QListView::SinglePass);
}

void ResultListView::SetModel(ResultListModel* model) {
  model_ = model;
  setModel(model);
}

int RowHeightFor(std::int32_t pointSize, int logicalDpi) {
  const long height = -std::lround(static_cast<double>(pointSize) * logicalDpi / 72.0);
  return static_cast<int>(3 - height);
}

void ResultListView::ApplyFont(const QString& family, std::int32_t pointSize) {
  QFont grid = font();
  if (!family.isEmpty()) grid.setFamily(family);
  // Qt has no font of size 0 or below: such a size leaves the font's size as
  // it was, while the row height follows the rule (and is kept at least 1).
  if (pointSize > 0) grid.setPointSize(pointSize);
  setFont(grid);
  if (model_) model_->SetRowHeight(std::max(1, RowHeightFor(pointSize, logicalDpiY())));
}

}  // namespace kl
