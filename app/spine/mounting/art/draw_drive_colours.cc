// pelk-draw-drive-colours OUT_FOLDER: draws the artwork of every drive colour of the palette, one
// 512-pixel PNG per colour named by the colour ("pitch.png" ... "black.png"), which the build puts
// in the application's resources under ":/DriveColors/". The drive is the product's front-facing
// drive body in the colour, lit from above, with a darker front band, a status light and the
// orbit emblem, the emblem dark on the palette's light colours so it always reads.
// The build runs it; the files it writes are never edited by hand.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cctype>
#include <cstdio>
#include <string>

#include "app/design/tokens/tokens.h"

namespace {

constexpr int kSize = 512;

QColor colourOf(const pelk::design::Rgba& c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a)); }

QColor mixed(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t), 1);
}

QImage draw(const QColor& base) {
  QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(kSize, kSize);
  const QRectF body(0.08, 0.22, 0.84, 0.56);
  const double corner = 0.1;

  // A soft shadow below the body.
  for (int i = 8; i >= 1; --i) {
    const double grow = 0.006 * i;
    QPainterPath shadow;
    shadow.addRoundedRect(body.translated(0, 0.03).adjusted(-grow, -grow, grow, grow), corner + grow, corner + grow);
    p.fillPath(shadow, QColor(0, 0, 0, 10));
  }
  QPainterPath shape;
  shape.addRoundedRect(body, corner, corner);
  QLinearGradient face(0, body.top(), 0, body.bottom());
  face.setColorAt(0, mixed(base, Qt::white, 0.22));
  face.setColorAt(1, mixed(base, Qt::black, 0.08));
  p.fillPath(shape, face);

  // The front band, darker, across the lower part of the body.
  p.save();
  p.setClipPath(shape);
  p.fillRect(QRectF(0, 0.63, 1, 0.4), mixed(base, Qt::black, 0.3));
  // A pale rim just inside the top edge catches the light.
  QPainterPath rim;
  rim.addRoundedRect(body.adjusted(0.012, 0.012, -0.012, -0.012), corner - 0.012, corner - 0.012);
  p.setPen(QPen(QColor(255, 255, 255, 90), 0.008));
  p.setClipRect(QRectF(0, 0, 1, body.top() + 0.08));
  p.drawPath(rim);
  p.restore();

  const double luminance = 0.2126 * base.redF() + 0.7152 * base.greenF() + 0.0722 * base.blueF();
  const QColor ink = luminance > 0.6 ? QColor(30, 30, 32) : QColor(255, 255, 255);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(92, 242, 166));
  p.drawEllipse(QPointF(0.79, 0.705), 0.03, 0.03);

  // The orbit emblem: an open ring with a node in its gap, and a hub.
  const QPointF emblem(0.5, 0.43);
  const double ring = 0.115;
  p.setPen(QPen(ink, 0.048, Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  // The gap sits up and to the right, around 45 degrees.
  p.drawArc(QRectF(emblem.x() - ring, emblem.y() - ring, 2 * ring, 2 * ring), (45 + 32) * 16, (360 - 64) * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  p.drawEllipse(emblem, 0.036, 0.036);
  p.drawEllipse(QPointF(emblem.x() + ring * 0.7071, emblem.y() - ring * 0.7071), 0.03, 0.03);
  p.end();
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pelk-draw-drive-colours OUT_FOLDER\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);
  int drawn = 0;
  for (const auto& token : pelk::design::colourTokens()) {
    if (token.name.substr(0, 5) != "drive") continue;
    std::string name(token.name.substr(5));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const QString file = out + "/" + QString::fromStdString(name) + ".png";
    if (!draw(colourOf(token.light)).save(file, "PNG")) {
      std::fprintf(stderr, "pelk-draw-drive-colours: cannot write %s\n", qPrintable(file));
      return 1;
    }
    ++drawn;
  }
  if (drawn != 32) {
    std::fprintf(stderr, "pelk-draw-drive-colours: the palette has %d drive colours, not 32\n", drawn);
    return 1;
  }
  return 0;
}
