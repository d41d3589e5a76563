#include "symbol.h"

#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

#include <cmath>

namespace pelk::design {
namespace {

Q_LOGGING_CATEGORY(symbolLog, "com.omberlux.pelkos.design")

// The unknown names already reported (symbols are GUI-thread items, so one thread asks).
QSet<QString>& reported() {
  static QSet<QString> names;
  return names;
}

}  // namespace

Symbol::Symbol(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

QString Symbol::resourcePath(const QString& name) {
  return QStringLiteral(":/qt-project.org/imports/Pelk/Design/symbols/%1.svg").arg(name);
}

void Symbol::setName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  if (!name_.isEmpty() && !QFile::exists(resourcePath(name_)) && !reported().contains(name_)) {
    reported().insert(name_);
    qCWarning(symbolLog, "no symbol named %s", qPrintable(name_));
  }
  emit nameChanged();
  update();
}

qreal Symbol::sideFor(const QFont& font) {
  const qreal pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
  return std::round(pixels * 1.2);
}

void Symbol::setFont(const QFont& font) {
  if (font == font_) return;
  font_ = font;
  const qreal side = sideFor(font_);
  setImplicitSize(side, side);
  emit fontChanged();
}

void Symbol::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  emit colorChanged();
  update();
}

// Drawn black into an image of the item's pixels, then the colour is laid over what was drawn
// (source-in), so the symbol keeps its antialiased edges in any colour.
void Symbol::paint(QPainter* painter) {
  if (name_.isEmpty()) return;  // no symbol asked for: nothing to draw, nothing to say
  QSvgRenderer svg(resourcePath(name_));
  if (!svg.isValid()) return;
  const qreal ratio = painter->device()->devicePixelRatioF();
  const QRectF area = boundingRect();
  QImage image((area.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return;
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QRectF(QPointF(0, 0), area.size()));
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), area.size()), color_);
  }
  painter->drawImage(area, image);
}

}  // namespace pelk::design
