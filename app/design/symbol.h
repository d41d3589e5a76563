#pragma once
// Symbol { name: "key"; color: ... }: one of the design module's own symbols (SVGs in its resources
// under symbols/, by the names the views give them: key, shield, chevron.down, lock.fill, ...),
// drawn to fill the item in one colour. Given the font of the text beside it, its implicit size is
// that text's: a square 1.2 times the font's pixel size, rounded to whole points, which sets the
// symbol's drawing (inset in its 24-point box) about as tall as the text's capitals and
// descenders. An unknown name draws nothing and says so once in the log, however often it is asked.
//
// Thread-safety: GUI thread for the properties; paint() runs where Qt Quick paints items.

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace pelk::design {

class Symbol : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)

 public:
  explicit Symbol(QQuickItem* parent = nullptr);

  QString name() const { return name_; }
  void setName(const QString& name);
  QColor color() const { return color_; }
  void setColor(const QColor& color);
  QFont font() const { return font_; }
  void setFont(const QFont& font);

  // The side of a symbol set beside text in this font.
  static qreal sideFor(const QFont& font);

  // Where the symbol named `name` lives in the resources.
  static QString resourcePath(const QString& name);

  void paint(QPainter* painter) override;

 signals:
  void nameChanged();
  void colorChanged();
  void fontChanged();

 private:
  QString name_;
  QColor color_ = Qt::black;
  QFont font_;
};

}  // namespace pelk::design
