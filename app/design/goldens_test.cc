// The few golden images: keys, glass and chips drawn by pelk-render (Xvfb, Mesa's software GL,
// our fonts only) must match the saved PNGs within a tolerance. Remake them after an intended
// change of drawing with:
//   PELK_REMAKE_GOLDENS=1 ctest --test-dir build/release -R pelk_design_goldens_test
// Beside them, every control of the gallery must draw in each appearance at 1x and 2x without a
// QML error.

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "app/design/testing/golden.h"
#include "app/design/testing/render_run.h"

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
    const QString why = pelk::design::testing::compareWithGolden(out, golden);
    QVERIFY2(why.isEmpty(), qPrintable(why));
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
