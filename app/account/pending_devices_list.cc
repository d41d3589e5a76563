/*
 * Turns the held rows into a new list by walking that list front to back, telling the views of
 * each data change, move, insertion and removal. Once step i is done, rows 0 to i match the new
 * list, so later steps search only from there on and what remains past its end is surplus.
 */
#include "app/account/pending_devices_list.h"

#include "app/account/account_view_texts.h"

namespace pelk::app::account {

void PendingDevicesList::update(std::vector<Row> next) {
  for (size_t i = 0; i < next.size(); ++i) {
    const int at = static_cast<int>(i);
    if (i < rows_.size() && rows_[i].device.id == next[i].device.id) {
      if (!(rows_[i] == next[i])) {
        rows_[i] = next[i];
        emit dataChanged(index(at), index(at));
      }
      continue;
    }
    // With A, B, C held and C, A coming, C moves from 2 to 0, A is then in place, and B is left
    // for the removal at the end.
    size_t found = i;
    while (found < rows_.size() && rows_[found].device.id != next[i].device.id) ++found;
    if (found < rows_.size()) {
      const int from = static_cast<int>(found);
      // The row at i has already failed to match, so from is above at and the move goes up the
      // list. Qt takes the destination as the row to insert before, which for an upward move is
      // the final position.
      beginMoveRows(QModelIndex(), from, from, QModelIndex(), at);
      Row moved = std::move(rows_[found]);
      rows_.erase(rows_.begin() + from);
      rows_.insert(rows_.begin() + at, std::move(moved));
      endMoveRows();
      if (!(rows_[i] == next[i])) {
        rows_[i] = next[i];
        emit dataChanged(index(at), index(at));
      }
    } else {
      beginInsertRows(QModelIndex(), at, at);
      rows_.insert(rows_.begin() + at, next[i]);
      endInsertRows();
    }
  }
  if (rows_.size() > next.size()) {
    beginRemoveRows(QModelIndex(), static_cast<int>(next.size()), static_cast<int>(rows_.size()) - 1);
    rows_.resize(next.size());
    endRemoveRows();
  }
}

// The pointer is into rows_, so it holds only until the next update.
const Approvals::Pending* PendingDevicesList::find(const std::string& id) const {
  for (const Row& r : rows_) {
    if (r.device.id == id) return &r.device;
  }
  return nullptr;
}

int PendingDevicesList::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant PendingDevicesList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= rows_.size()) return {};
  const Row& r = rows_[static_cast<size_t>(index.row())];
  switch (role) {
    case DeviceIdRole:
      return QString::fromStdString(r.device.id);
    case NameRole:
      return QString::fromStdString(r.device.name);
    case EmailRole:
      return QString::fromStdString(r.device.email);
    case OwnRole:
      return r.own;
    case AskLineRole:
      return QString::fromStdString(askForCodeLine(r.device));
    default:
      return {};
  }
}

QHash<int, QByteArray> PendingDevicesList::roleNames() const {
  return {{DeviceIdRole, "deviceId"}, {NameRole, "name"}, {EmailRole, "email"}, {OwnRole, "own"}, {AskLineRole, "askLine"}};
}

}  // namespace pelk::app::account
