// The mosaic drawn by pelk-render: every picture of the tiles, the justified rows and the drop
// rings draws without a QML error, at 1x and 2x, light and dark; and the marquee, the mixed mosaic,
// a page of subfolders and the marquee at two widths from one settled width draw the same four ways
// from a drive listed afresh: pelk-listed-drive runs the built daemon, lists the drive's top folder
// and Selects with the browser, makes their posters and gathers their shapes from the files.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "app/design/testing/render_run.h"

class MosaicDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

 private slots:
  void everyPictureDraws_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("size");
    QTest::newRow("tiles") << "tiles.qml" << "760x460";
    QTest::newRow("justified rows") << "justified_mosaic.qml" << "1200x900";
    // Folder squares ringed under a drag of files, beside a clip tile and a file card that are not.
    QTest::newRow("drop rings") << "drop_rings.qml" << "640x330";
  }

  void everyPictureDraws() {
    QFETCH(QString, view);
    QFETCH(QString, size);
    const QStringList notDrawn = pelk::design::testing::renderWaysStill(
        QStringLiteral(PELK_RENDER_PROGRAM), QStringLiteral(PELK_MOSAIC_VIEWS "/") + view, dir_.path(),
        pelk::design::testing::everyScaleAndAppearance(size), {});
    QVERIFY2(notDrawn.isEmpty(), qPrintable(notDrawn.join(QStringLiteral(", "))));
  }

  void theListedDriveDrawsAsMosaics() {
    const QString listed = dir_.filePath(QStringLiteral("listed"));
    const QString listerSaid = pelk::design::testing::makePictureInputs(QStringLiteral(PELK_LISTED_DRIVE_PROGRAM), {listed});
    QVERIFY2(listerSaid.isEmpty(), qPrintable(listerSaid));
    // The posters of Selects' ten pictures on this device.
    QCOMPARE(QDir(listed + QStringLiteral("/selects")).entryList(QDir::Files).size(), 10);
    const std::pair<const char*, const char*> views[] = {{"listed_marquee.qml", "1200x760"},
                                                         {"listed_mixed.qml", "1200x980"},
                                                         {"listed_folders.qml", "900x340"},
                                                         {"listed_marquee_widths.qml", "1440x1280"}};
    for (const auto& [name, size] : views) {
      const QString view = dir_.filePath(QLatin1String(name));
      QFile::remove(view);
      QVERIFY(QFile::copy(QStringLiteral(PELK_MOSAIC_VIEWS "/") + QLatin1String(name), view));
      const QStringList notDrawn = pelk::design::testing::renderWaysStill(
          QStringLiteral(PELK_RENDER_PROGRAM), view, dir_.path(),
          pelk::design::testing::everyScaleAndAppearance(QLatin1String(size)), {});
      QVERIFY2(notDrawn.isEmpty(), qPrintable(QLatin1String(name) + QLatin1Char(' ') + notDrawn.join(QStringLiteral(", "))));
    }
  }
};

QTEST_GUILESS_MAIN(MosaicDrawingTest)
#include "drawing_test.moc"
