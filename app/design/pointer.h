#pragma once
// The pointer's cursor for QML, where an item needs to set it outright rather than through a
// handler's cursor shape: Pointer.show(item, Qt.ArrowCursor) makes that cursor current in the item's
// window at once (the window picks the cursor of whatever lies under the pointer again as the
// pointer next crosses into another item).
//
// Thread-safety: GUI thread only.

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace pelk::design {

class Pointer : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit Pointer(QObject* parent = nullptr) : QObject(parent) {}

  Q_INVOKABLE void show(QQuickItem* over, int shape) const;
};

}  // namespace pelk::design
