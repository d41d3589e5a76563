#pragma once
// trayTrash: one item of a drive's Trash as the trash tab's row shows it: its name and path, who
// deleted it (the label as the drive keeps it, and the name in it that the row's mark is of), its
// detail line against a given time, and the help of its Restore button.
//
// Thread-safety: a plain value; GUI thread (QML).

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/spine/daemon/actor_label.h"
#include "app/spine/daemon/file_records.h"

namespace pelk::app::views {

class TrayTrashValue {
  Q_GADGET
  QML_VALUE_TYPE(trayTrash)
  Q_PROPERTY(QString fileID READ fileID CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString path READ path CONSTANT)
  Q_PROPERTY(QString actor READ actor CONSTANT)
  Q_PROPERTY(QString who READ who CONSTANT)

 public:
  TrayTrashValue() = default;
  explicit TrayTrashValue(Retained row) : row_(std::move(row)) {}
  const Retained& value() const { return row_; }

  // in decimal: the key of the tab's list
  QString fileID() const { return QString::number(row_.fileID); }
  // the path's last component
  QString title() const;
  QString path() const { return QString::fromStdString(row_.path); }
  QString actor() const { return QString::fromStdString(row_.actor); }
  // The actor's name without the moment a device's label carries after it: "Studio" of "Studio,
  // 2026-12-28 04.45.19"; empty when the drive names no one.
  QString who() const { return QString::fromStdString(actorName(row_.actor)); }
  // The folder that held it, its size and when it was deleted, read against `now`.
  Q_INVOKABLE QString detail(const QDateTime& now) const;
  Q_INVOKABLE QString restoreHelp(bool busy) const;

  bool operator==(const TrayTrashValue& other) const { return row_ == other.row_; }

 private:
  Retained row_;
};

}  // namespace pelk::app::views
