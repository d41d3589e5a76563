// VersionRows: the earlier versions of a file as rows for the sheet's list, each with what its row
// reads: its day heading (the list's sections), the time of day, the detail line, the "Kept until"
// text, and the date text its help and accessible name are made of.
//
// Thread-safety: a GUI-thread object.
#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "app/spine/daemon/file_records.h"

namespace pelk::app::views {

class VersionRows : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the versions controller's earlier list")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role { VersionIdRole = Qt::UserRole + 1, HeadingRole, TimeRole, DetailRole, KeptUntilRole, StampRole, SpokenRole };

  explicit VersionRows(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  // The earlier versions in order, read against `now_ms` (the moment the sheet opened).
  void set(std::vector<FileVersion> versions, int64_t now_ms);
  const std::vector<FileVersion>& versions() const { return versions_; }
  int count() const { return static_cast<int>(versions_.size()); }
  // The id text of the version at `row`; "" outside the list.
  Q_INVOKABLE QString idAt(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count(); }
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void countChanged();

 private:
  struct Row {
    QString heading, time, detail, keptUntil, stamp;
  };
  std::vector<FileVersion> versions_;
  std::vector<Row> rows_;
};

}  // namespace pelk::app::views
