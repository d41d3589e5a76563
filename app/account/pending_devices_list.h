// The devices waiting for this person's approval as a list model for the approval views: one row
// per device in the gateway's order, with its id, name, e-mail, whether it is the signed-in
// person's own, and the line asking its owner for the code. Rows are kept by device id: a new list
// that still holds a device updates that row in place (moving it when the order changed), so the
// view's row for it, and what was typed there, stays.
// Thread-safety: a GUI-thread object.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

#include "app/account/approvals.h"

namespace pelk::app::account {

class PendingDevicesList : public QAbstractListModel {
  Q_OBJECT
  QML_ANONYMOUS

 public:
  enum Role { DeviceIdRole = Qt::UserRole + 1, NameRole, EmailRole, OwnRole, AskLineRole };

  struct Row {
    Approvals::Pending device;
    bool own = false;
    bool operator==(const Row&) const = default;
  };

  using QAbstractListModel::QAbstractListModel;

  // Takes the new list, keeping the rows of devices it still holds.
  void update(std::vector<Row> rows);
  const std::vector<Row>& rows() const { return rows_; }
  // The waiting device with this id, or none.
  const Approvals::Pending* find(const std::string& id) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  std::vector<Row> rows_;
};

}  // namespace pelk::app::account
