// FlowRow: a QML item that lays its visible children out (a Repeater among them is passed over) like words in a paragraph, each at its
// implicit size, a new row whenever the next would pass the item's width (`spacing` between
// neighbours and between rows). Without a width set it is one row as wide as its children; with
// one it claims that width and is as tall as its rows. Children are never shrunk: one wider than
// the row sits alone on it and overflows.
//
// Thread-safety: GUI thread.
#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace pelk::app::views {

class FlowRow : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)

 public:
  explicit FlowRow(QQuickItem* parent = nullptr);

  qreal spacing() const { return spacing_; }
  void setSpacing(qreal spacing);

 signals:
  void spacingChanged();

 protected:
  void itemChange(ItemChange change, const ItemChangeData& data) override;
  void geometryChange(const QRectF& now, const QRectF& before) override;
  void updatePolish() override;

 private:
  qreal spacing_ = 0;
};

}  // namespace pelk::app::views
