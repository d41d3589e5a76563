// The shared controls as drawn by pelk-render on Xvfb's GL (the software renderer draws no shader):
// brightness adds its step to each channel, hover and press change the pixels of keys and bare
// items, the press well and the chips' well show at the strength of their fill, and a key's rim is
// one pixel wide at 1x, and brightened text keeps its colour. Reads testing/views/looks.qml at the places its header gives.

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "app/design/testing/render_run.h"

namespace {

int grey(QRgb c) { return qGreen(c); }

}  // namespace

class ControlsDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  QImage render(const char* appearance) {
    const QString out = dir_.filePath(QStringLiteral("looks.png"));
    if (!pelk::design::testing::renderView(QStringLiteral(PELK_RENDER_PROGRAM), QStringLiteral(PELK_DRAWING_VIEWS "/looks.qml"), out,
                                           {QStringLiteral("--size"), QStringLiteral("300x200"), QStringLiteral("--appearance"),
                                            QLatin1String(appearance)})) {
      return {};
    }
    return QImage(out).convertToFormat(QImage::Format_RGB32);
  }

 private slots:
  void looks_data() {
    QTest::addColumn<QString>("appearance");
    // What each place reads: keys at rest, hovered and pressed (their lower half, clear of the
    // label and the sheen), the hovered bare item, and the well's middle.
    QTest::addColumn<int>("keyRest");
    QTest::addColumn<int>("keyHover");
    QTest::addColumn<int>("keyPressed");
    QTest::addColumn<int>("itemHover");
    QTest::addColumn<int>("well");
    // Light: surface 255, -0.03 is 8 darker, statePressed (black 12 %) over it about 224, the
    // item's +0.04 is 10 lighter, quietFill (6 %) over the page about 236.
    QTest::newRow("light") << "light" << 255 << 247 << 224 << 138 << 236;
    // Dark: quietFillStrong (10 % over the page) takes +0.06 at its own coverage, 2 lighter;
    // statePressed (white 14 %) over it about 62; the item's +0.06 is 15 lighter.
    QTest::newRow("dark") << "dark" << 31 << 33 << 62 << 143 << 22;
  }

  void looks() {
    QFETCH(QString, appearance);
    QFETCH(int, keyRest);
    QFETCH(int, keyHover);
    QFETCH(int, keyPressed);
    QFETCH(int, itemHover);
    QFETCH(int, well);
    const QImage img = render(qPrintable(appearance));
    QVERIFY(!img.isNull());
    // Brightness on an opaque mid grey (128): +0.06 is 15 lighter, -0.03 is 8 darker.
    QCOMPARE(grey(img.pixel(30, 30)), 128);
    QVERIFY2(std::abs(grey(img.pixel(80, 30)) - 143) <= 1, qPrintable(QString::number(grey(img.pixel(80, 30)))));
    QVERIFY2(std::abs(grey(img.pixel(130, 30)) - 120) <= 1, qPrintable(QString::number(grey(img.pixel(130, 30)))));
    const struct {
      const char* what;
      int x, y, want, slack;
    } places[] = {{"key at rest", 22, 84, keyRest, 1},  {"hovered key", 112, 84, keyHover, 1},
                  {"pressed key", 240, 84, keyPressed, 3}, {"hovered bare item", 30, 120, itemHover, 1},
                  {"well", 130, 112, well, 3}};
    for (const auto& p : places) {
      const int got = grey(img.pixel(p.x, p.y));
      QVERIFY2(std::abs(got - p.want) <= p.slack, qPrintable(QStringLiteral("%1 reads %2, not %3").arg(QLatin1String(p.what)).arg(got).arg(p.want)));
    }
  }

  // Brightened text keeps its colour: grey text stays grey (its channels add up alike), however its
  // edges were antialiased.
  void brightenedTextIsNotTinted() {
    for (const char* appearance : {"light", "dark"}) {
      const QImage img = render(appearance);
      QVERIFY(!img.isNull());
      qint64 sum[3] = {0, 0, 0};
      for (int y = 150; y < 170; ++y) {
        for (int x = 180; x < 240; ++x) {
          const QRgb c = img.pixel(x, y);
          sum[0] += qRed(c);
          sum[1] += qGreen(c);
          sum[2] += qBlue(c);
        }
      }
      const qint64 hi = std::max({sum[0], sum[1], sum[2]}), lo = std::min({sum[0], sum[1], sum[2]});
      QVERIFY2(hi - lo <= hi / 200, qPrintable(QStringLiteral("%1: %2 %3 %4").arg(QLatin1String(appearance)).arg(sum[0]).arg(sum[1]).arg(sum[2])));
    }
  }

  // A key whose label has a fractional width still ends on a whole pixel: its right rim is one
  // pixel of edgeStrong with the key's white on one side and the page on the other.
  void rimIsOnePixelAt1x() {
    const QImage img = render("light");
    QVERIFY(!img.isNull());
    const int y = 164;
    int right = -1;
    for (int x = 299; x > 10; --x) {
      if (grey(img.pixel(x, y)) < 240) {
        right = x;
        break;
      }
    }
    QVERIFY(right > 60);
    QVERIFY2(grey(img.pixel(right, y)) <= 215, qPrintable(QString::number(grey(img.pixel(right, y)))));
    QVERIFY2(grey(img.pixel(right - 1, y)) >= 250, qPrintable(QString::number(grey(img.pixel(right - 1, y)))));
    QVERIFY2(grey(img.pixel(right + 1, y)) >= 248, qPrintable(QString::number(grey(img.pixel(right + 1, y)))));
  }
};

QTEST_GUILESS_MAIN(ControlsDrawingTest)
#include "controls_drawing_test.moc"
