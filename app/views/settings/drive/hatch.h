#pragma once
// Hatch: the storage bar's headroom fill, lines rising at 45 degrees to the right, 6 apart along
// the width, stroked 1 wide in `tint` at 45 % opacity and clipped to the item.
//
// Thread-safety: GUI thread and the scene graph's render thread, as every painted item.
#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace pelk::app::views {

class Hatch : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY tintChanged)

 public:
  explicit Hatch(QQuickItem* parent = nullptr);

  QColor tint() const { return tint_; }
  void setTint(const QColor& tint);
  void paint(QPainter* painter) override;

 signals:
  void tintChanged();

 private:
  QColor tint_;
};

}  // namespace pelk::app::views
