// The presence views drawn by pelk-render: every picture of them draws without a QML error, at 1x
// and 2x, light and dark.
#include <QTemporaryDir>
#include <QtTest>

#include "app/design/testing/render_run.h"

class PresenceDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

 private slots:
  void everyPictureDraws_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("size");
    QTest::newRow("item marks") << "item_marks.qml" << "360x300";
  }

  void everyPictureDraws() {
    QFETCH(QString, view);
    QFETCH(QString, size);
    const QStringList notDrawn = pelk::design::testing::renderWaysStill(
        QStringLiteral(PELK_RENDER_PROGRAM), QStringLiteral(PELK_PRESENCE_VIEWS "/") + view, dir_.path(),
        pelk::design::testing::everyScaleAndAppearance(size), {});
    QVERIFY2(notDrawn.isEmpty(), qPrintable(notDrawn.join(QStringLiteral(", "))));
  }
};

QTEST_GUILESS_MAIN(PresenceDrawingTest)
#include "drawing_test.moc"
