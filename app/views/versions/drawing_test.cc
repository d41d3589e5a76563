// The versions sheet drawn by pelk-render: its states and the restore's question draw without a QML error at 1x and 2x, light
// and dark, from versions recorded from the built daemon (testing/views/recorded), and from
// versions pelk-versions-drive reads afresh from a drive it serves.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "app/design/testing/render_run.h"

class VersionsDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  // Whether `view` drew at both scales in both appearances; the ways it did not are logged.
  bool renderEveryWay(const QString& view, const QString& size) {
    const QStringList notDrawn = pelk::design::testing::renderWaysStill(
        QStringLiteral(PELK_RENDER_PROGRAM), view, dir_.path(), pelk::design::testing::everyScaleAndAppearance(size), {});
    if (!notDrawn.isEmpty()) qWarning("not drawn: %s", qPrintable(notDrawn.join(QStringLiteral(", "))));
    return notDrawn.isEmpty();
  }

 private slots:
  void everyStateDraws_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("size");
    QTest::newRow("sheets") << "sheets.qml" << "1340x1440";
    QTest::newRow("the restore's question") << "confirm.qml" << "900x720";
  }
  void everyStateDraws() {
    QFETCH(QString, view);
    QFETCH(QString, size);
    QVERIFY(renderEveryWay(QStringLiteral(PELK_VERSIONS_VIEWS "/") + view, size));
  }

  void theSheetsDrawFromADriveReadAfresh() {
    const QString views = dir_.filePath(QStringLiteral("views"));
    QVERIFY(QDir().mkpath(views));
    const QString readerSaid = pelk::design::testing::makePictureInputs(QStringLiteral(PELK_VERSIONS_DRIVE_PROGRAM), {views + QStringLiteral("/recorded")});
    QVERIFY2(readerSaid.isEmpty(), qPrintable(readerSaid));
    QVERIFY(QFile::copy(QStringLiteral(PELK_VERSIONS_VIEWS "/sheets.qml"), views + QStringLiteral("/sheets.qml")));
    QVERIFY(renderEveryWay(views + QStringLiteral("/sheets.qml"), QStringLiteral("1340x1440")));
  }
};

QTEST_GUILESS_MAIN(VersionsDrawingTest)
#include "drawing_test.moc"
