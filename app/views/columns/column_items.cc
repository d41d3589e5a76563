/*
 * Serves one column's items to QML from a vector fixed at construction, so no change signals are
 * needed and a row's value is made only when asked for.
 */
#include "app/views/columns/column_items.h"

#include "app/views/main-window/mw_values_qml.h"

namespace pelk::app::views {

namespace {
constexpr int kEntryRole = Qt::UserRole + 1;
}

int ColumnItems::rowCount(const QModelIndex& parent) const {
  // A valid parent is itself a row, and rows have no children in a flat list.
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant ColumnItems::data(const QModelIndex& index, int role) const {
  if (role != kEntryRole || index.parent().isValid()) return {};
  return at(index.row());
}

QHash<int, QByteArray> ColumnItems::roleNames() const { return {{kEntryRole, "entry"}}; }

QVariant ColumnItems::at(int row) const {
  if (row < 0 || static_cast<size_t>(row) >= items_.size()) return {};
  return QVariant::fromValue(MWItemValue(items_[static_cast<size_t>(row)]));
}

// Scans from the top, comparing as doubles because QML numbers are doubles.
int ColumnItems::rowOf(double id) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (static_cast<double>(items_[i].id) == id) return static_cast<int>(i);
  return -1;
}

}  // namespace pelk::app::views
