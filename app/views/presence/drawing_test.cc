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
    QTest::addColumn<QStringList>("options");
    for (const auto& way : pelk::design::testing::everyScaleAndAppearance(QStringLiteral("360x300"))) {
      QTest::newRow(qPrintable(QStringLiteral("item marks ") + way.name)) << "item_marks.qml" << way.options;
    }
  }

  void everyPictureDraws() {
    QFETCH(QString, view);
    QFETCH(QStringList, options);
    const QString out = dir_.filePath(QStringLiteral("out.png"));
    QVERIFY(pelk::design::testing::renderView(QStringLiteral(PELK_RENDER_PROGRAM), QStringLiteral(PELK_PRESENCE_VIEWS "/") + view,
                                              out, options + QStringList{QStringLiteral("--set"), QStringLiteral("motionStill=true")}));
  }
};

QTEST_GUILESS_MAIN(PresenceDrawingTest)
#include "drawing_test.moc"
