// The mosaic tiles drawn by pelk-render: every picture of them draws without a QML error, at 1x
// and 2x, light and dark.
#include <QTemporaryDir>
#include <QtTest>

#include "app/design/testing/render_run.h"

class MosaicDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

 private slots:
  void everyPictureDraws_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QStringList>("options");
    for (const auto& way : pelk::design::testing::everyScaleAndAppearance(QStringLiteral("760x460"))) {
      QTest::newRow(qPrintable(QStringLiteral("tiles ") + way.name)) << "tiles.qml" << way.options;
    }
  }

  void everyPictureDraws() {
    QFETCH(QString, view);
    QFETCH(QStringList, options);
    const QString out = dir_.filePath(QStringLiteral("out.png"));
    QVERIFY(pelk::design::testing::renderView(QStringLiteral(PELK_RENDER_PROGRAM), QStringLiteral(PELK_MOSAIC_VIEWS "/") + view,
                                              out, options + QStringList{QStringLiteral("--set"), QStringLiteral("motionStill=true")}));
  }
};

QTEST_GUILESS_MAIN(MosaicDrawingTest)
#include "drawing_test.moc"
