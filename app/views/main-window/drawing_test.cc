// The main window's views drawn by pelk-render: every picture in testing/views (the folder views,
// posters, item menus and the building blocks' gallery) draws without a QML error, and the list
// draws from a drive listed afresh: pelk-listed-drive runs the built daemon, lists its top folder
// with the browser and makes the posters, and the list is drawn from what it wrote, with the
// drive's and a folder's page headers, the transfers it had under way in the pill and the tray, and
// the player page playing its clip, at both scales and in both appearances.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "app/design/testing/render_run.h"

class MainWindowDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  bool render(const QString& view, const QStringList& options) {
    return pelk::design::testing::renderView(QStringLiteral(PELK_RENDER_PROGRAM), view, dir_.filePath(QStringLiteral("out.png")),
                                             options + QStringList{QStringLiteral("--set"), QStringLiteral("motionStill=true")});
  }
  static QStringList opts(const char* size, const char* scale, const char* appearance) {
    return QStringList{QStringLiteral("--size"), QLatin1String(size), QStringLiteral("--scale"), QLatin1String(scale),
                       QStringLiteral("--appearance"), QLatin1String(appearance), QStringLiteral("--set"),
                       QStringLiteral("reduceMotion=true")};
  }

 private slots:
  void everyPictureDraws_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("the listed drive") << "item_list.qml" << opts("1100x640", "2", "light");
    QTest::newRow("the listed drive's page headers") << "listed_pages.qml" << opts("1100x420", "1", "dark");
    QTest::newRow("rows and compact rows") << "item_rows.qml" << opts("900x540", "1", "dark");
    QTest::newRow("posters") << "posters.qml" << opts("900x560", "2", "light");
    QTest::newRow("posters dark") << "posters.qml" << opts("900x560", "2", "dark");
    QTest::newRow("item menus") << "entry_menus.qml" << opts("540x420", "2", "dark");
    // The building blocks' gallery: keys, page headers, segment wells, marks, drive pictures and
    // islands stepping aside.
    for (const auto& way : pelk::design::testing::everyScaleAndAppearance(QStringLiteral("760x660"))) {
      QTest::newRow(qPrintable(QStringLiteral("blocks ") + way.name))
          << "blocks.qml" << (way.options + QStringList{QStringLiteral("--set"), QStringLiteral("reduceMotion=true")});
    }
    // The player page's card for each reason a clip cannot play, and the transfers pill and tray
    // over what the listed drive had under way.
    for (const auto& [view, size] : {std::pair{"cinema_cards.qml", "1280x800"}, std::pair{"transfers.qml", "560x440"}}) {
      for (const auto& way : pelk::design::testing::everyScaleAndAppearance(QLatin1String(size))) {
        QTest::newRow(qPrintable(QLatin1String(view) + QLatin1Char(' ') + way.name))
            << view << (way.options + QStringList{QStringLiteral("--set"), QStringLiteral("reduceMotion=true")});
      }
    }
  }
  void everyPictureDraws() {
    QFETCH(QString, view);
    QFETCH(QStringList, options);
    QVERIFY(render(QStringLiteral(PELK_MAIN_WINDOW_VIEWS "/") + view, options));
  }

  void theListDrawsFromADriveListedAfresh() {
    const QString listed = dir_.filePath(QStringLiteral("listed"));
    QProcess lister;
    lister.setProcessChannelMode(QProcess::MergedChannels);
    lister.start(QStringLiteral(PELK_LISTED_DRIVE_PROGRAM), {listed});
    QVERIFY(lister.waitForFinished(-1));  // the program bounds its own waits
    QVERIFY2(lister.exitCode() == 0, lister.readAll().constData());
    // What the list needs of the listing: its items and the posters of the three on this device.
    QVERIFY(QFile::exists(listed + QStringLiteral("/listed.js")));
    QCOMPARE(QDir(listed + QStringLiteral("/posters")).entryList(QDir::Files).size(), 3);
    // And the clip each player opens, which the player page plays.
    QCOMPARE(QDir(listed + QStringLiteral("/clips")).entryList(QDir::Files).size(), 1);
    for (const auto& [name, size] : {std::pair{"item_list.qml", "1100x640"}, std::pair{"listed_pages.qml", "1100x420"},
                                     std::pair{"transfers.qml", "560x440"}, std::pair{"cinema_playing.qml", "1280x800"}}) {
      const QString view = dir_.filePath(QLatin1String(name));
      QFile::remove(view);
      QVERIFY(QFile::copy(QStringLiteral(PELK_MAIN_WINDOW_VIEWS "/") + QLatin1String(name), view));
      // The media stack's streaming threads outlive a picture of a playing clip, holding storage
      // the leak checker's tracer crashes on: its pictures are drawn without the check.
      const QByteArray sanitizer = qgetenv("ASAN_OPTIONS");
      if (QLatin1String(name) == QLatin1String("cinema_playing.qml")) qputenv("ASAN_OPTIONS", sanitizer + ":detect_leaks=0");
      for (const char* appearance : {"light", "dark"}) {
        for (const char* scale : {"1", "2"}) QVERIFY2(render(view, opts(size, scale, appearance)), name);
      }
      qputenv("ASAN_OPTIONS", sanitizer);
    }
  }
};

QTEST_GUILESS_MAIN(MainWindowDrawingTest)
#include "drawing_test.moc"
