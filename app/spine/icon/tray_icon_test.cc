// The tray's images read back by pixels at 1x and 2x, the fallback when the artwork does not load,
// and which image stands for the application.

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QTemporaryDir>
#include <QtMath>
#include <QtTest>

#include "app/spine/icon/tray_icon_choice.h"
#include "app/spine/icon/tray_images.h"

using pelk::spine::chooseTrayIcon;
using pelk::spine::TrayIconChoice;
using pelk::spine::TrayMark;

namespace {

// A mark that covers its whole square in a colour of its own, so what the corner cuts away and
// what it draws show everywhere.
QImage solid(qreal scale) {
  const int side = qRound(pelk::spine::kTrayMarkPoints * scale);
  QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::red);
  return out;
}

// How much of a row (or a column) is the mark, cleared, or the ink, in pixels of coverage. The
// mark is red and the ink white, so antialiased edges, which meet only transparency, keep their
// colour.
struct Coverage {
  qreal mark = 0;
  qreal cleared = 0;
  qreal ink = 0;
};
Coverage coverage(const QImage& premultiplied, bool row, int at) {
  const QImage image = premultiplied.convertToFormat(QImage::Format_ARGB32);
  Coverage out;
  const int n = row ? image.width() : image.height();
  for (int i = 0; i < n; ++i) {
    const QRgb px = row ? image.pixel(i, at) : image.pixel(at, i);
    const qreal a = qAlpha(px) / 255.0;
    out.cleared += 1 - a;
    (qGreen(px) > 127 ? out.ink : out.mark) += a;
  }
  return out;
}

int opaquePixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 128;
  return n;
}

}  // namespace

class TrayIconTest : public QObject {
  Q_OBJECT

 private slots:
  void pausedWinsOverAnUpdate() {
    struct Case {
      bool paused;
      bool update;
      TrayIconChoice choice;
    };
    const Case cases[] = {
        {false, false, {TrayMark::plain, "PELK DRIVE"}},
        {false, true, {TrayMark::updateDot, "PELK DRIVE, update available"}},
        {true, false, {TrayMark::pausedBadge, "PELK DRIVE, saves are paused"}},
        {true, true, {TrayMark::pausedBadge, "PELK DRIVE, saves are paused"}},
    };
    for (const auto& c : cases) QVERIFY(chooseTrayIcon(c.paused, c.update) == c.choice);
  }

  // The oval at the top right, cleared 1.5 points wider than itself, at both scales.
  void theCornersOvalsAndTheirClearedRings_data() {
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<bool>("badge");
    QTest::newRow("dot 1x") << 1.0 << false;
    QTest::newRow("dot 2x") << 2.0 << false;
    QTest::newRow("badge 1x") << 1.0 << true;
    QTest::newRow("badge 2x") << 2.0 << true;
  }
  void theCornersOvalsAndTheirClearedRings() {
    QFETCH(qreal, scale);
    QFETCH(bool, badge);
    const QColor ink = Qt::white;
    const QImage image =
        badge ? pelk::spine::withPausedBadge(solid(scale), scale, ink) : pelk::spine::withUpdateDot(solid(scale), scale, ink);
    const qreal fraction = badge ? pelk::spine::kPausedBadgeSide : pelk::spine::kUpdateDotSide;
    QCOMPARE(image.size(), solid(scale).size());
    const qreal w = image.width();
    const qreal r = fraction * w / 2;
    const qreal ring = pelk::spine::kBadgeClearance * scale;
    const int centre_row = int(r);
    const int centre_column = int(w - r);
    // Through the oval's centre: the mark up to the cleared ring, the ring 1.5 points wide, then
    // the oval to the edge.
    for (bool row : {true, false}) {
      const Coverage c = coverage(image, row, row ? centre_row : centre_column);
      QVERIFY2(qAbs(c.mark - (w - 2 * r - ring)) < 0.5, qPrintable(QStringLiteral("mark %1").arg(c.mark)));
      if (!badge) {
        QVERIFY2(qAbs(c.cleared - ring) < 0.5, qPrintable(QStringLiteral("cleared %1").arg(c.cleared)));
        QVERIFY2(qAbs(c.ink - 2 * r) < 0.5, qPrintable(QStringLiteral("ink %1").arg(c.ink)));
      } else if (row) {
        // Across the symbol's disc, with the exclamation mark's bar cut out of it.
        QVERIFY2(c.ink > r && c.ink < 2 * r - 1, qPrintable(QStringLiteral("ink %1").arg(c.ink)));
      }
    }
    // At the top right: the far edges are the mark's, the corner the oval's.
    QCOMPARE(image.pixelColor(centre_column, image.height() - 1).rgba(), QColor(Qt::red).rgba());
    QCOMPARE(image.pixelColor(0, centre_row).rgba(), QColor(Qt::red).rgba());
    QCOMPARE(image.pixelColor(0, 0).rgba(), QColor(Qt::red).rgba());
    const QColor centre = image.pixelColor(int(w - r * (badge ? 1.45 : 1)), centre_row);
    QCOMPARE(centre.rgba(), ink.rgba());
  }

  // Each image in one ink from the panel's scheme: every pixel drawn is that colour.
  void theMarkIsDrawnInTheInkOfThePanel() {
    for (bool dark : {true, false}) {
      for (TrayMark mark : {TrayMark::plain, TrayMark::updateDot, TrayMark::pausedBadge}) {
        for (qreal scale : {1.0, 2.0}) {
          const QImage image = pelk::spine::trayImage(mark, scale, pelk::spine::trayInk(dark));
          QCOMPARE(image.width(), qRound(18 * scale));
          QVERIFY2(opaquePixels(image) > image.width() * image.height() / 5, "the mark draws");
          for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
              const QColor c = image.pixelColor(x, y);
              if (c.alpha() == 255) QCOMPARE(c.rgb(), dark ? QColor(Qt::white).rgb() : QColor(Qt::black).rgb());
            }
        }
      }
    }
    const QIcon icon = pelk::spine::trayIcon(TrayMark::updateDot, true);
    QList<int> sides;
    for (const QSize& size : icon.availableSizes()) sides.push_back(size.width());
    QCOMPARE(sides, (QList<int>{16, 18, 22, 24, 32, 36, 48, 64}));
    // Each size drawn at its own: the 22-pixel one is the mark at 22/18 of its points, not a
    // scaled 18 or 36.
    const QImage at22 = icon.pixmap(QSize(22, 22)).toImage();
    QCOMPARE(at22.size(), QSize(22, 22));
    QCOMPARE(at22.convertToFormat(QImage::Format_ARGB32_Premultiplied),
             pelk::spine::trayImage(TrayMark::updateDot, 22 / 18.0, Qt::white));
  }

  // Without the artwork the icon theme's drive symbol stands in, inked the same way.
  void aMissingMarkFallsBackToTheThemesDrive() {
    QTemporaryDir themes;
    QVERIFY(QDir().mkpath(themes.filePath(QStringLiteral("t/scalable/devices"))));
    QFile index(themes.filePath(QStringLiteral("t/index.theme")));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=t\nDirectories=scalable/devices\n\n[scalable/devices]\nSize=48\nType=Scalable\n"
                "MinSize=8\nMaxSize=512\n");
    index.close();
    QFile drive(themes.filePath(QStringLiteral("t/scalable/devices/drive-harddisk.svg")));
    QVERIFY(drive.open(QIODevice::WriteOnly));
    drive.write("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect x='1' y='3' width='8' height='4' "
                "fill='#36c'/></svg>");
    drive.close();
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("t"));
    const QImage image = pelk::spine::markImage(QStringLiteral(":/nothing-here.svg"), 2, Qt::black);
    QCOMPARE(image.size(), QSize(36, 36));
    QVERIFY(opaquePixels(image) > 36 * 36 / 4);
    QCOMPARE(image.pixelColor(18, 18).rgba(), QColor(Qt::black).rgba());
    QCOMPARE(image.pixelColor(18, 2).alpha(), 0);  // the rectangle's shape, not a filled square
    QIcon::setThemeName(QString());
  }
};

QTEST_MAIN(TrayIconTest)
#include "tray_icon_test.moc"
