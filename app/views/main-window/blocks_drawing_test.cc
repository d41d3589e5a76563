// The window's building blocks drawn by pelk-render: the gallery of keys, page headers, segment
// wells, marks, drive pictures and islands stepping aside draws without a QML error at 1x and 2x,
// light and dark, as do the item menus.

#include <QTemporaryDir>
#include <QtTest>

#include "app/design/testing/render_run.h"

class BlocksDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

 private slots:
  void everyPictureDraws_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QString>("appearance");
    for (const char* appearance : {"light", "dark"}) {
      for (const char* scale : {"1", "2"}) {
        QTest::newRow(qPrintable(QStringLiteral("blocks %1 %2x").arg(QLatin1String(appearance), QLatin1String(scale))))
            << "blocks.qml" << "760x660" << scale << appearance;
      }
    }
    QTest::newRow("item menus") << "entry_menus.qml" << "540x420" << "2" << "dark";
  }

  void everyPictureDraws() {
    QFETCH(QString, view);
    QFETCH(QString, size);
    QFETCH(QString, scale);
    QFETCH(QString, appearance);
    const QString out = dir_.filePath(QStringLiteral("out.png"));
    QVERIFY(pelk::design::testing::renderView(
        QStringLiteral(PELK_RENDER_PROGRAM), QStringLiteral(PELK_MAIN_WINDOW_VIEWS "/") + view, out,
        {QStringLiteral("--size"), size, QStringLiteral("--scale"), scale, QStringLiteral("--appearance"), appearance,
         QStringLiteral("--set"), QStringLiteral("motionStill=true")}));
  }
};

QTEST_GUILESS_MAIN(BlocksDrawingTest)
#include "blocks_drawing_test.moc"
