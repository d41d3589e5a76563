#include "app/spine/icon/tray_images.h"

#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QSvgRenderer>

#include "app/design/symbol.h"

namespace pelk::spine {
namespace {

QImage blank(int side) {
  QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  return out;
}

// Every drawn pixel takes the ink, keeping its coverage.
void ink(QImage& image, const QColor& colour) {
  QPainter p(&image);
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(image.rect(), colour);
}

// An SVG drawn to fill a square of `side` pixels in `colour`; a null image when it does not load.
QImage svgImage(const QString& path, int side, const QColor& colour) {
  QSvgRenderer svg(path);
  if (!svg.isValid()) return {};
  QImage out = blank(side);
  {
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QRectF(0, 0, side, side));
  }
  ink(out, colour);
  return out;
}

// The oval of `side_fraction` of the width in the top right corner, cleared `kBadgeClearance`
// points wider than itself, then drawn by `draw` into its square.
template <class Draw>
QImage withCorner(const QImage& mark, qreal scale, qreal side_fraction, Draw draw) {
  QImage out = mark.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const qreal w = out.width();
  const qreal side = side_fraction * w;
  const QRectF oval(w - side, 0, side, side);
  const qreal grow = kBadgeClearance * scale;
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  p.setBrush(Qt::black);
  p.drawEllipse(oval.adjusted(-grow, -grow, grow, grow));
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  draw(p, oval);
  return out;
}

}  // namespace

QString trayMarkResource() { return QStringLiteral(":/pelk-spine/pelk-ii-mark-white.svg"); }

QColor trayInk(bool dark_panel) { return dark_panel ? QColor(Qt::white) : QColor(Qt::black); }

QImage markImage(const QString& artwork, qreal scale, const QColor& colour) {
  const int side = qRound(kTrayMarkPoints * scale);
  QImage out = svgImage(artwork, side, colour);
  if (!out.isNull()) return out;
  out = blank(side);
  const QIcon drive = QIcon::fromTheme(QStringLiteral("drive-harddisk"));
  if (!drive.isNull()) {
    QPainter p(&out);
    drive.paint(&p, out.rect());
  }
  ink(out, colour);
  return out;
}

QImage withUpdateDot(const QImage& mark, qreal scale, const QColor& colour) {
  return withCorner(mark, scale, kUpdateDotSide, [&](QPainter& p, const QRectF& oval) {
    p.setBrush(colour);
    p.drawEllipse(oval);
  });
}

QImage withPausedBadge(const QImage& mark, qreal scale, const QColor& colour) {
  return withCorner(mark, scale, kPausedBadgeSide, [&](QPainter& p, const QRectF& oval) {
    // Drawn at whole pixels so the symbol's own edges stay crisp, then placed in the oval's square.
    const QImage symbol = svgImage(design::Symbol::resourcePath(QStringLiteral("exclamationmark.circle.fill")),
                                   qRound(oval.width()), colour);
    if (!symbol.isNull()) p.drawImage(oval, symbol);
  });
}

QImage trayImage(TrayMark mark, qreal scale, const QColor& colour, const QString& artwork) {
  QImage plain = markImage(artwork, scale, colour);
  switch (mark) {
    case TrayMark::plain:
      break;
    case TrayMark::updateDot:
      return withUpdateDot(plain, scale, colour);
    case TrayMark::pausedBadge:
      return withPausedBadge(plain, scale, colour);
  }
  return plain;
}

QIcon trayIcon(TrayMark mark, bool dark_panel) {
  QIcon out;
  for (int side : {16, 18, 22, 24, 32, 36, 48, 64})
    out.addPixmap(QPixmap::fromImage(trayImage(mark, side / kTrayMarkPoints, trayInk(dark_panel))));
  return out;
}

}  // namespace pelk::spine
