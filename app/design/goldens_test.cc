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

 private slots:
  void imagesMatchTheirGoldens_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("size");
    QTest::newRow("keys") << "keys.qml" << "400x130";
    QTest::newRow("glass") << "glass.qml" << "200x180";
    QTest::newRow("chips") << "chips.qml" << "360x120";
  }

  // The goldens were drawn a picture a run: a picture drawn after a live switch of appearance must
  // match them too.
  void imagesMatchTheirGoldens() {
    QFETCH(QString, view);
    QFETCH(QString, size);
    const auto ways = pelk::design::testing::everyScaleAndAppearance(size);
    const QStringList notDrawn = pelk::design::testing::renderWays(
        QStringLiteral(PELK_RENDER_PROGRAM), QStringLiteral(PELK_DRAWING_VIEWS "/") + view, dir_.path(), ways, {});
    QVERIFY2(notDrawn.isEmpty(), qPrintable(notDrawn.join(QStringLiteral(", "))));
    for (const auto& way : ways) {
      const QString golden = QStringLiteral(PELK_GOLDENS "/%1_%2_%3x.png")
                                 .arg(QFileInfo(view).baseName(), way.appearance, way.scale);
      const QString why = pelk::design::testing::compareWithGolden(pelk::design::testing::wayPicture(dir_.path(), way), golden);
      QVERIFY2(why.isEmpty(), qPrintable(way.name + QStringLiteral(": ") + why));
    }
  }

  void everyControlDrawsInEachAppearanceAndScale() {
    const QStringList notDrawn = pelk::design::testing::renderWays(
        QStringLiteral(PELK_RENDER_PROGRAM), QStringLiteral(PELK_DRAWING_VIEWS "/gallery.qml"), dir_.path(),
        pelk::design::testing::everyScaleAndAppearance(QStringLiteral("620x560")), {});
    QVERIFY2(notDrawn.isEmpty(), qPrintable(notDrawn.join(QStringLiteral(", "))));
  }
};

QTEST_GUILESS_MAIN(GoldensTest)
#include "goldens_test.moc"
