#pragma once
// A disk for QML: `diskChoice`, a value wrapping one DiskChoice with what the disk tiles and icons
// draw of it: its name, its room line, whether it is built in, and the picture of its kind from
// the icon theme (image://diskicon/internal or external) while its mount point exists, else "" so
// the views draw the drive symbol.
//
// Thread-safety: a plain value (GUI thread, as QML reads it); `icon` looks at the file system.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/services/settings/model/disk_choice.h"

namespace pelk::app::views {

class DiskChoiceValue {
  Q_GADGET
  QML_VALUE_TYPE(diskChoice)
  Q_PROPERTY(QString name READ name CONSTANT)
  // "12 GB free", or "12 GB free of 500 GB".
  Q_PROPERTY(QString freeLine READ freeLine CONSTANT)
  Q_PROPERTY(bool isInternal READ isInternal CONSTANT)
  Q_PROPERTY(QString icon READ icon CONSTANT)

 public:
  DiskChoiceValue() = default;
  explicit DiskChoiceValue(DiskChoice disk) : disk_(std::move(disk)) {}
  const DiskChoice& value() const { return disk_; }

  QString name() const { return QString::fromStdString(disk_.name); }
  QString freeLine() const;
  bool isInternal() const { return disk_.isInternal; }
  QString icon() const;

  bool operator==(const DiskChoiceValue& other) const { return disk_ == other.disk_; }

 private:
  DiskChoice disk_;
};

}  // namespace pelk::app::views
