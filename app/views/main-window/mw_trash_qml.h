#pragma once
// A drive's trash page as QML reads it: mwTrash, the page's whole state (an MWTrash), and
// trashRow, one deleted item with whether its restore is running. Both are plain values; the texts
// that depend on the time are read against the time a view gives, so the page is built against
// one moment and a picture against a fixed one.
//
// Thread-safety: plain values; GUI thread (QML).

#include <QDateTime>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/spine/daemon/file_records.h"
#include "app/views/main-window/model/mw_trash.h"

namespace pelk::app::views {

class TrashRowValue {
  Q_GADGET
  QML_VALUE_TYPE(trashRow)
  // In decimal: the row's identity in the page's list.
  Q_PROPERTY(QString fileID READ fileID CONSTANT)
  // The path's last component, and the whole path.
  Q_PROPERTY(QString name READ name CONSTANT)
  // The name as the views draw it (shownName).
  Q_PROPERTY(QString shownName READ shownName CONSTANT)
  Q_PROPERTY(QString path READ path CONSTANT)
  Q_PROPERTY(bool isFolder READ isFolder CONSTANT)
  Q_PROPERTY(bool restoring READ restoring CONSTANT)
  Q_PROPERTY(QString keyHelp READ keyHelp CONSTANT)

 public:
  TrashRowValue() = default;
  TrashRowValue(Retained row, bool restoring) : row_(std::move(row)), restoring_(restoring) {}
  const Retained& value() const { return row_; }

  QString fileID() const { return QString::number(row_.fileID); }
  QString name() const;
  QString shownName() const;
  QString path() const { return QString::fromStdString(row_.path); }
  bool isFolder() const { return (row_.flags & 0x01) != 0; }
  bool restoring() const { return restoring_; }
  QString keyHelp() const;
  // The folder, size and time since deletion, and who deleted it.
  Q_INVOKABLE QString detail(const QDateTime& now) const;
  // The time it has left in the Trash, and whether that is none.
  Q_INVOKABLE QString timeLeft(const QDateTime& now) const;
  Q_INVOKABLE bool leaving(const QDateTime& now) const;
  // The row's context menu: Restore, off while its restore runs, calling `restore`.
  Q_INVOKABLE QVariantList menu(const QJSValue& restore) const;

  bool operator==(const TrashRowValue& other) const = default;

 private:
  double secondsLeft(const QDateTime& now) const;

  Retained row_;
  bool restoring_ = false;
};

class MWTrashValue {
  Q_GADGET
  QML_VALUE_TYPE(mwTrash)
  // trashRow values in the trash's order.
  Q_PROPERTY(QVariantList rows READ rows CONSTANT)
  Q_PROPERTY(QString note READ note CONSTANT)
  Q_PROPERTY(QString summary READ summary CONSTANT)
  Q_PROPERTY(QString landed READ landed CONSTANT)
  Q_PROPERTY(QStringList refused READ refused CONSTANT)
  Q_PROPERTY(bool more READ more CONSTANT)
  // How long the drive keeps deleted items, and how many are listed ("500+").
  Q_PROPERTY(QString keptFor READ keptFor CONSTANT)
  Q_PROPERTY(QString count READ count CONSTANT)

 public:
  MWTrashValue() = default;
  explicit MWTrashValue(MWTrash trash) : trash_(std::move(trash)) {}
  const MWTrash& value() const { return trash_; }

  QVariantList rows() const;
  QString note() const { return QString::fromStdString(trash_.note); }
  QString summary() const { return QString::fromStdString(trash_.summary); }
  QString landed() const { return QString::fromStdString(trash_.landed); }
  QStringList refused() const;
  bool more() const { return trash_.more; }
  QString keptFor() const;
  QString count() const;
  // The header's line and the empty state's title, for the drive of this name.
  Q_INVOKABLE QString headerLine(const QString& driveName) const;
  Q_INVOKABLE QString emptyTitle(const QString& driveName) const;

  bool operator==(const MWTrashValue& other) const { return trash_ == other.trash_; }

 private:
  MWTrash trash_;
};

// From the fields MainWindowValues.trash takes.
MWTrashValue mwTrashFrom(const QVariantMap& fields);

}  // namespace pelk::app::views
