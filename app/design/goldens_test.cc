// The few golden images: keys, glass and chips drawn by pelk-render (Xvfb, Mesa's software GL,
// our fonts only) must match the saved PNGs within a tolerance. Remake them after an intended
// change of drawing with:
//   PELK_REMAKE_GOLDENS=1 ctest --test-dir build/release -R pelk_design_goldens_test
// Beside them, every control of the gallery must draw in each appearance at 1x and 2x without a
// QML error.

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "app/design/testing/render_run.h"

namespace {

// A pixel differs when a channel is more than this many steps off; an image differs when more
// than this share of its pixels do (antialiasing may move an edge by a pixel between drivers).
constexpr int kChannelSlack = 8;
constexpr double kPixelShare = 0.005;

}  // namespace

class GoldensTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  QString render(const QString& view, const QString& size, const QString& scale, const QString& appearance) {
    const QString out = dir_.filePath(QStringLiteral("out.png"));
    if (!pelk::design::testing::renderView(QStringLiteral(PELK_RENDER_PROGRAM), QStringLiteral(PELK_DRAWING_VIEWS "/") + view, out,
                                           {QStringLiteral("--size"), size, QStringLiteral("--scale"), scale,
                                            QStringLiteral("--appearance"), appearance})) {
      return {};
    }
    return out;
  }

 private slots:
  void imagesMatchTheirGoldens_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QString>("appearance");
    for (const char* appearance : {"light", "dark"}) {
      for (const char* scale : {"1", "2"}) {
        const QString suffix = QStringLiteral("_%1_%2x").arg(QLatin1String(appearance), QLatin1String(scale));
        QTest::newRow(qPrintable(QStringLiteral("keys") + suffix)) << "keys.qml" << "400x130" << scale << appearance;
        QTest::newRow(qPrintable(QStringLiteral("glass") + suffix)) << "glass.qml" << "200x180" << scale << appearance;
        QTest::newRow(qPrintable(QStringLiteral("chips") + suffix)) << "chips.qml" << "360x120" << scale << appearance;
      }
    }
  }

  void imagesMatchTheirGoldens() {
    QFETCH(QString, view);
    QFETCH(QString, size);
    QFETCH(QString, scale);
    QFETCH(QString, appearance);
    const QString out = render(view, size, scale, appearance);
    QVERIFY(!out.isEmpty());
    const QString golden = QStringLiteral(PELK_GOLDENS "/%1_%2_%3x.png")
                               .arg(QFileInfo(view).baseName(), appearance, scale);
    if (qEnvironmentVariableIsSet("PELK_REMAKE_GOLDENS")) {
      QDir().mkpath(QStringLiteral(PELK_GOLDENS));
      QFile::remove(golden);
      QVERIFY(QFile::copy(out, golden));
      return;
    }
    const QImage want = QImage(golden).convertToFormat(QImage::Format_ARGB32);
    const QImage got = QImage(out).convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!want.isNull(), qPrintable(golden + " is missing; remake the goldens"));
    QCOMPARE(got.size(), want.size());
    qint64 differing = 0;
    for (int y = 0; y < got.height(); ++y) {
      const QRgb* a = reinterpret_cast<const QRgb*>(got.constScanLine(y));
      const QRgb* b = reinterpret_cast<const QRgb*>(want.constScanLine(y));
      for (int x = 0; x < got.width(); ++x) {
        if (std::abs(qRed(a[x]) - qRed(b[x])) > kChannelSlack || std::abs(qGreen(a[x]) - qGreen(b[x])) > kChannelSlack ||
            std::abs(qBlue(a[x]) - qBlue(b[x])) > kChannelSlack || std::abs(qAlpha(a[x]) - qAlpha(b[x])) > kChannelSlack) {
          ++differing;
        }
      }
    }
    const double share = double(differing) / (double(got.width()) * got.height());
    if (share > kPixelShare) {
      const QString kept = QDir::temp().filePath(QFileInfo(golden).fileName());
      QFile::remove(kept);
      QFile::copy(out, kept);
      QFAIL(qPrintable(QStringLiteral("%1 differs in %2 % of its pixels; this run's image is %3")
                           .arg(golden).arg(share * 100, 0, 'f', 2).arg(kept)));
    }
  }

  void everyControlDrawsInEachAppearanceAndScale() {
    for (const char* appearance : {"light", "dark"}) {
      for (const char* scale : {"1", "2"}) {
        QVERIFY2(!render(QStringLiteral("gallery.qml"), QStringLiteral("620x560"), QLatin1String(scale),
                         QLatin1String(appearance))
                      .isEmpty(),
                 appearance);
      }
    }
  }
};

QTEST_GUILESS_MAIN(GoldensTest)
#include "goldens_test.moc"
