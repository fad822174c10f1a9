/*
 * Makes a file dialog Qt's own and replaces two parts of its list: an icon provider names drives
 * and folders in Finnish, and a proxy model writes the dates in the program's locale.
 */
#include "common/file_dialogs.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace kl {
namespace {

class FinnishIconProvider final : public QFileIconProvider {
public:
  QString type(const QFileInfo& info) const override {
    // Tested first, since a root is a folder too.
    if (info.isRoot()) return QStringLiteral("Asema");
    if (info.isDir()) return QStringLiteral("Kansio");
    return QFileIconProvider::type(info);
  }
};

// The list's dates in the program's locale (Finnish): the dialog's own model
// writes them in the system's.
class FinnishDates final : public QIdentityProxyModel {
public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::DisplayRole && index.column() == kModifiedColumn) {
      // With any other source model the date falls through to the base class unchanged.
      if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
        return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
      }
    }
    return QIdentityProxyModel::data(index, role);
  }

private:
  static constexpr int kModifiedColumn = 3;  // name, size, type, date modified
};

}  // namespace

void UseFinnishFileDialog(QFileDialog& dialog) {
  // Static because the dialog does not take ownership of its icon provider, which must outlive it.
  static FinnishIconProvider provider;
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setIconProvider(&provider);
  // Owned by the dialog through its parent.
  dialog.setProxyModel(new FinnishDates(&dialog));
}

}  // namespace kl
