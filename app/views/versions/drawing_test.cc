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

  bool render(const QString& view, const QStringList& options) {
    return pelk::design::testing::renderStill(QStringLiteral(PELK_RENDER_PROGRAM), view, dir_.filePath(QStringLiteral("out.png")),
                                              options);
  }

 private slots:
  void everyStateDraws_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QStringList>("options");
    for (const auto& way : pelk::design::testing::everyScaleAndAppearance(QStringLiteral("1340x1440"))) {
      QTest::newRow(qPrintable(QStringLiteral("sheets ") + way.name)) << "sheets.qml" << way.options;
    }
    for (const auto& way : pelk::design::testing::everyScaleAndAppearance(QStringLiteral("900x720"))) {
      QTest::newRow(qPrintable(QStringLiteral("the restore's question ") + way.name)) << "confirm.qml" << way.options;
    }
  }
  void everyStateDraws() {
    QFETCH(QString, view);
    QFETCH(QStringList, options);
    QVERIFY(render(QStringLiteral(PELK_VERSIONS_VIEWS "/") + view, options));
  }

  void theSheetsDrawFromADriveReadAfresh() {
    const QString views = dir_.filePath(QStringLiteral("views"));
    QVERIFY(QDir().mkpath(views));
    const QString readerSaid = pelk::design::testing::makePictureInputs(QStringLiteral(PELK_VERSIONS_DRIVE_PROGRAM), {views + QStringLiteral("/recorded")});
    QVERIFY2(readerSaid.isEmpty(), qPrintable(readerSaid));
    QVERIFY(QFile::copy(QStringLiteral(PELK_VERSIONS_VIEWS "/sheets.qml"), views + QStringLiteral("/sheets.qml")));
    for (const auto& way : pelk::design::testing::everyScaleAndAppearance(QStringLiteral("1340x1440"))) {
      QVERIFY2(render(views + QStringLiteral("/sheets.qml"), way.options), qPrintable(way.name));
    }
  }
};

QTEST_GUILESS_MAIN(VersionsDrawingTest)
#include "drawing_test.moc"
