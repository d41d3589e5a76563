// FluidGlass as drawn by pelk-render on Xvfb (GL draws its blur and shadow; the software renderer
// would not): the rim inside the edge, the shadow 24 down, the backdrop blurred through live glass
// and the opaque ground under reduce transparency, covering glass over a window's content, a menu's
// glass blurring what lies under it, the solid rim under increased contrast, the content clipped to
// the shape, and pill ends at radius 9999.

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "app/design/testing/render_run.h"

namespace {

QString view(const char* name) { return QStringLiteral(PELK_DRAWING_VIEWS "/%1").arg(QLatin1String(name)); }

int lum(QRgb c) { return (qRed(c) + qGreen(c) + qBlue(c)) / 3; }

}  // namespace

class GlassDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  QImage render(const QString& file, const QStringList& extra) {
    const QString out = dir_.filePath(QStringLiteral("glass.png"));
    if (!pelk::design::testing::renderView(QStringLiteral(PELK_RENDER_PROGRAM), file, out,
                                           QStringList{QStringLiteral("--size"), QStringLiteral("200x180")} + extra)) {
      return {};
    }
    return QImage(out).convertToFormat(QImage::Format_RGB32);
  }

 private slots:
  // Dark: the rim's first stop is white at 34 %, drawn on the surface's own top row, not above it.
  void rimLiesInsideTheEdge() {
    const QImage img = render(view("glass.qml"), {QStringLiteral("--appearance"), QStringLiteral("dark")});
    QVERIFY(!img.isNull());
    const int inside = lum(img.pixel(70, 40));   // top row of the surface
    const int below = lum(img.pixel(70, 42));    // within the surface, past the rim
    const int above = lum(img.pixel(70, 39));    // just outside
    QVERIFY2(inside > below + 10, qPrintable(QStringLiteral("%1 %2").arg(inside).arg(below)));
    QVERIFY2(inside > above + 10, qPrintable(QStringLiteral("%1 %2").arg(inside).arg(above)));
  }

  // The shadow falls 24 down: the band under the surface is darker than the band over it.
  void shadowFallsDown() {
    const QImage img = render(view("glass.qml"), {QStringLiteral("--appearance"), QStringLiteral("light")});
    QVERIFY(!img.isNull());
    const int ground = lum(img.pixel(5, 5));
    const int under = lum(img.pixel(100, 100 + 16));
    const int over = lum(img.pixel(100, 40 - 16));
    QVERIFY2(ground - under > 8, qPrintable(QStringLiteral("ground %1 under %2").arg(ground).arg(under)));
    QVERIFY2(ground - over < (ground - under) / 2, qPrintable(QStringLiteral("over %1").arg(over)));
  }

  // The blurred red shows through live glass; reduce transparency and glassStill cover it.
  void opaqueGroundUnderReduceTransparency() {
    const QImage live = render(view("glass.qml"), {});
    QVERIFY(!live.isNull());
    const QRgb through = live.pixel(80, 70);
    QVERIFY2(qRed(through) > qGreen(through) + 20, "the red beneath should show through live glass");
    for (const char* setting : {"reduceTransparency=true", "glassStill=true"}) {
      const QImage still = render(view("glass.qml"), {QStringLiteral("--set"), QLatin1String(setting)});
      QVERIFY(!still.isNull());
      const QRgb c = still.pixel(80, 70);
      QCOMPARE(qRed(c), 255);  // surfaceRaised light: white
      QCOMPARE(qGreen(c), 255);
      QCOMPARE(qBlue(c), 255);
    }
  }

  // Glass over a translucent window's content: the content shows through an island's tint, not
  // through a covering surface (a menu), in either appearance.
  void coveringGlassHidesTheContentUnderIt() {
    for (const char* appearance : {"light", "dark"}) {
      const QImage img =
          render(view("glass_over_content.qml"), {QStringLiteral("--appearance"), QLatin1String(appearance)});
      QVERIFY(!img.isNull());
      const QRgb through = img.pixel(55, 70);
      const QRgb covered = img.pixel(145, 70);
      QVERIFY2(qRed(through) > qGreen(through) + 20, appearance);
      const QString seen =
          QStringLiteral("%1: %2 %3").arg(QLatin1String(appearance)).arg(qRed(covered)).arg(qGreen(covered));
      QVERIFY2(std::abs(qRed(covered) - qGreen(covered)) <= 3, qPrintable(seen));
    }
  }

  // A menu's glass is placed by its popup after it is made: it blurs what lies under the menu
  // where the menu opened, not what lies where it was made.
  void aMenuBlursWhatLiesUnderIt() {
    const QImage img = render(view("glass_menu.qml"), {QStringLiteral("--size"), QStringLiteral("400x200")});
    QVERIFY(!img.isNull());
    const QRgb over = img.pixel(140, 90);
    const QRgb beside = img.pixel(260, 90);
    QVERIFY2(qRed(over) > qGreen(over) + 20, qPrintable(QStringLiteral("%1 %2").arg(qRed(over)).arg(qGreen(over))));
    QVERIFY2(std::abs(qRed(beside) - qGreen(beside)) <= 3,
             qPrintable(QStringLiteral("%1 %2").arg(qRed(beside)).arg(qGreen(beside))));
  }

  // With increased contrast the rim is one colour all round; the gradient rim is not.
  void solidRimUnderContrast() {
    const QStringList dark = {QStringLiteral("--appearance"), QStringLiteral("dark")};
    const QImage gradient = render(view("glass.qml"), dark);
    const QImage solid = render(view("glass.qml"), dark + QStringList{QStringLiteral("--set"), QStringLiteral("increaseContrast=true")});
    QVERIFY(!gradient.isNull() && !solid.isNull());
    // Top edge near the leading corner and bottom edge near the trailing corner.
    QVERIFY(std::abs(lum(gradient.pixel(60, 40)) - lum(gradient.pixel(140, 99))) > 8);
    QVERIFY(std::abs(lum(solid.pixel(60, 40)) - lum(solid.pixel(140, 99))) <= 2);
    const QRgb rim = solid.pixel(100, 40);
    QVERIFY(std::abs(qRed(rim) - 46) <= 2);  // edgeStrong dark: 0.1804
  }

  // The surface's content is clipped to its rounded shape with the ground: a block that fills it
  // and reaches past it shows inside and not at the corners or outside.
  void contentIsClippedToTheShape() {
    const QImage img = render(view("glass_content.qml"), {QStringLiteral("--set"), QStringLiteral("reduceTransparency=true")});
    QVERIFY(!img.isNull());
    const auto blue = [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; };
    QVERIFY(blue(img.pixel(100, 70)));
    QVERIFY(blue(img.pixel(42, 70)));                 // the straight edge, inside
    QVERIFY2(!blue(img.pixel(41, 41)), "the block shows in the rounded corner");
    QVERIFY2(!blue(img.pixel(35, 70)), "the block shows outside the surface");
  }

  // At 9999 the ends are semicircles: the corner of the bounding box is outside the pill.
  void pillEndsAtCapsuleRadius() {
    const QImage img = render(view("glass_pill.qml"), {QStringLiteral("--set"), QStringLiteral("reduceTransparency=true")});
    QVERIFY(!img.isNull());
    const QRgb corner = img.pixel(42, 42);
    const QRgb middle = img.pixel(100, 70);
    const QRgb endCentre = img.pixel(45, 70);
    QCOMPARE(lum(middle), 255);
    QCOMPARE(lum(endCentre), 255);
    QVERIFY2(lum(corner) < 252, "the box corner should be outside the pill");
  }
};

QTEST_GUILESS_MAIN(GlassDrawingTest)
#include "glass_drawing_test.moc"
