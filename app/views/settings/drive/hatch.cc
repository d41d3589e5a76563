/*
 * Fills the item with slanted lines in a fainter tint, repainting when the tint changes.
 */
#include "app/views/settings/drive/hatch.h"

#include <QPainter>
#include <QPainterPath>

namespace pelk::app::views {

Hatch::Hatch(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  setClip(true);
}

void Hatch::setTint(const QColor& tint) {
  if (tint == tint_) return;
  tint_ = tint;
  emit tintChanged();
  update();
}

void Hatch::paint(QPainter* painter) {
  const qreal w = width();
  const qreal h = height();
  if (w <= 0 || h <= 0) return;
  QPainterPath path;
  // Starting at -h covers the top left corner: with h 10 and w 20 the lines start at -10, -4, 2, 8
  // and 14.
  for (qreal x = -h; x < w; x += 6) {
    path.moveTo(x, h);
    path.lineTo(x + h, 0);
  }
  painter->setClipRect(QRectF(0, 0, w, h));
  painter->setRenderHint(QPainter::Antialiasing);
  QColor ink = tint_;
  ink.setAlphaF(ink.alphaF() * 0.45f);
  painter->setPen(QPen(ink, 1));
  painter->drawPath(path);
}

}  // namespace pelk::app::views
