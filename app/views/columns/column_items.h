#pragma once
// ColumnItems: one column's items in display order as a list model for its rows, so a folder of
// thousands of items hands QML only the rows in view (role "entry": the item as an mwItem).
//
// Thread-safety: GUI thread.

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "app/models/items/mw_item.h"

namespace pelk::app::views {

class ColumnItems : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the column model")

 public:
  explicit ColumnItems(std::vector<MWItem> items, QObject* parent = nullptr)
      : QAbstractListModel(parent), items_(std::move(items)) {}

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // The item at a row (an mwItem), undefined outside the rows.
  Q_INVOKABLE QVariant at(int row) const;
  // The row of the item with this id, -1 when none has it.
  Q_INVOKABLE int rowOf(double id) const;

 private:
  std::vector<MWItem> items_;
};

}  // namespace pelk::app::views
