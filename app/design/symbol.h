#pragma once
// Symbol { name: "key"; color: ... }: one of the design module's own symbols (SVGs in its resources
// under symbols/, named as the views name them: key, shield, eye, chevron.down, ...), drawn to fill
// the item in one colour. An unknown name draws nothing and says so once in the log.
//
// Thread-safety: GUI thread for the properties; paint() runs where Qt Quick paints items.

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace pelk::design {

class Symbol : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

 public:
  explicit Symbol(QQuickItem* parent = nullptr);

  QString name() const { return name_; }
  void setName(const QString& name);
  QColor color() const { return color_; }
  void setColor(const QColor& color);

  // Where the symbol named `name` lives in the resources.
  static QString resourcePath(const QString& name);

  void paint(QPainter* painter) override;

 signals:
  void nameChanged();
  void colorChanged();

 private:
  QString name_;
  QColor color_ = Qt::black;
};

}  // namespace pelk::design
