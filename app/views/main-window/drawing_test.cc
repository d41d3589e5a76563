// The main window's views drawn by pelk-render: every picture in testing/views (the folder views,
// posters, item menus, the building blocks' gallery, folder headers and feet, drop wells,
// inspectors and backdrops) draws without a QML error, and the listed views draw from a drive
// listed afresh: pelk-listed-drive runs the built daemon, lists its top folder with the browser
// and makes the posters, and the list, the page headers, the top bars, the folder pages' tops and
// feet, the drop wells and the inspectors are drawn from what it wrote, at both scales and in both
// appearances; the rail is drawn from the drives a served daemon lists, as pelk-drive-rows read
// them; and the trash page from a drive trashed afresh: pelk-trashed-drive deletes a few items on
// the built daemon, restores them through the window's trash models and writes each state the
// page was in; and the transfers the listed drive had under way in the pill and the tray, and the
// player page playing its clip; and the drop rings of folders a drag of files hovers.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "app/design/testing/render_run.h"

class MainWindowDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  bool render(const QString& view, const QStringList& options) {
    return pelk::design::testing::renderStill(QStringLiteral(PELK_RENDER_PROGRAM), view, dir_.filePath(QStringLiteral("out.png")),
                                              options);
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
    QTest::newRow("rows narrowing, names in every script") << "item_rows_narrow.qml" << opts("860x960", "2", "light");
    QTest::newRow("posters") << "posters.qml" << opts("900x560", "2", "light");
    QTest::newRow("posters dark") << "posters.qml" << opts("900x560", "2", "dark");
    QTest::newRow("item menus") << "entry_menus.qml" << opts("540x420", "2", "dark");
    QTest::newRow("folder headers and feet") << "folder_page.qml" << opts("1100x520", "1", "light");
    QTest::newRow("drop wells") << "drop_wells.qml" << opts("900x720", "2", "dark");
    QTest::newRow("inspectors") << "inspectors.qml" << opts("740x720", "1", "dark");
    QTest::newRow("trash pages") << "trash_pages.qml" << opts("1400x900", "1", "light");
  }
  void everyPictureDraws() {
    QFETCH(QString, view);
    QFETCH(QStringList, options);
    QVERIFY(render(QStringLiteral(PELK_MAIN_WINDOW_VIEWS "/") + view, options));
  }

  // Views drawn at both scales and in both appearances, each size and scale in one run.
  void everyWayDraws_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QStringList>("options");
    const QStringList still{QStringLiteral("--set"), QStringLiteral("reduceMotion=true")};
    // The backdrop's four cases over a stand-in desktop.
    QTest::newRow("backdrops") << "backdrops.qml" << "960x300" << QStringList{};
    // The building blocks' gallery: keys, page headers, segment wells, marks, drive pictures and
    // islands stepping aside.
    QTest::newRow("blocks") << "blocks.qml" << "760x660" << still;
    // The workspace list signed in as an owner and as a member, and signed out, on its glass.
    QTest::newRow("workspace list") << "workspace_list.qml" << "1160x420" << still;
    // The player page's card for each reason a clip cannot play, and the transfers pill and tray
    // over what the listed drive had under way.
    // And folder rows and shapes ringed under a drag of files, beside a file row that is not.
    QTest::newRow("cinema_cards.qml") << "cinema_cards.qml" << "1280x800" << still;
    QTest::newRow("transfers.qml") << "transfers.qml" << "560x440" << still;
    QTest::newRow("drop_rings.qml") << "drop_rings.qml" << "760x360" << still;
  }
  void everyWayDraws() {
    QFETCH(QString, view);
    QFETCH(QString, size);
    QFETCH(QStringList, options);
    const QStringList notDrawn = pelk::design::testing::renderWaysStill(
        QStringLiteral(PELK_RENDER_PROGRAM), QStringLiteral(PELK_MAIN_WINDOW_VIEWS "/") + view, dir_.path(),
        pelk::design::testing::everyScaleAndAppearance(size), options);
    QVERIFY2(notDrawn.isEmpty(), qPrintable(notDrawn.join(QStringLiteral(", "))));
  }

  void theListDrawsFromADriveListedAfresh() {
    const QString listed = dir_.filePath(QStringLiteral("listed"));
    const QString listerSaid = pelk::design::testing::makePictureInputs(QStringLiteral(PELK_LISTED_DRIVE_PROGRAM), {listed});
    QVERIFY2(listerSaid.isEmpty(), qPrintable(listerSaid));
    // What the list needs of the listing: its items and the posters of the three on this device.
    QVERIFY(QFile::exists(listed + QStringLiteral("/listed.js")));
    QCOMPARE(QDir(listed + QStringLiteral("/posters")).entryList(QDir::Files).size(), 3);
    // And the clip each player opens, which the player page plays.
    QCOMPARE(QDir(listed + QStringLiteral("/clips")).entryList(QDir::Files).size(), 1);
    for (const auto& [name, size] : {std::pair{"item_list.qml", "1100x640"}, std::pair{"listed_pages.qml", "1100x420"},
                                     std::pair{"top_bars.qml", "980x860"},
                                     std::pair{"folder_page.qml", "1100x520"}, std::pair{"drop_wells.qml", "900x720"},
                                     std::pair{"inspectors.qml", "740x720"},
                                     std::pair{"transfers.qml", "560x440"}, std::pair{"cinema_playing.qml", "1280x800"}}) {
      const QString view = dir_.filePath(QLatin1String(name));
      QFile::remove(view);
      QVERIFY(QFile::copy(QStringLiteral(PELK_MAIN_WINDOW_VIEWS "/") + QLatin1String(name), view));
      // The media stack's streaming threads outlive a picture of a playing clip, holding storage
      // the leak checker's tracer crashes on: its pictures are drawn without the check.
      const QByteArray sanitizer = qgetenv("ASAN_OPTIONS");
      if (QLatin1String(name) == QLatin1String("cinema_playing.qml")) qputenv("ASAN_OPTIONS", sanitizer + ":detect_leaks=0");
      const QStringList notDrawn = pelk::design::testing::renderWaysStill(
          QStringLiteral(PELK_RENDER_PROGRAM), view, dir_.path(),
          pelk::design::testing::everyScaleAndAppearance(QLatin1String(size)),
          {QStringLiteral("--set"), QStringLiteral("reduceMotion=true")});
      QVERIFY2(notDrawn.isEmpty(), qPrintable(QLatin1String(name) + QLatin1Char(' ') + notDrawn.join(QStringLiteral(", "))));
      qputenv("ASAN_OPTIONS", sanitizer);
    }
  }

  // The rail, its menus, the drive menu and the unmounted bar, drawn from two drives the built
  // daemon serves (one with three files in its trash) as pelk-drive-rows read them back.
  void theRailDrawsFromDrivesServedAfresh() {
    const QString rows = dir_.filePath(QStringLiteral("rail"));
    const QString readerSaid = pelk::design::testing::makePictureInputs(QStringLiteral(PELK_DRIVE_ROWS_PROGRAM), {rows});
    QVERIFY2(readerSaid.isEmpty(), qPrintable(readerSaid));
    QFile written(rows + QStringLiteral("/drive_rows.js"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray js = written.readAll();
    QVERIFY2(js.contains("name: \"Studio\"") && js.contains("name: \"Footage\"") && js.contains("var trashCount = 3"),
             js.constData());
    for (const auto& [name, size] : {std::pair{"rail.qml", "760x640"}, std::pair{"rail_menus.qml", "900x420"}}) {
      const QString view = dir_.filePath(QLatin1String(name));
      QFile::remove(view);
      QVERIFY(QFile::copy(QStringLiteral(PELK_MAIN_WINDOW_VIEWS "/") + QLatin1String(name), view));
      const QStringList notDrawn = pelk::design::testing::renderWaysStill(
          QStringLiteral(PELK_RENDER_PROGRAM), view, dir_.path(),
          pelk::design::testing::everyScaleAndAppearance(QLatin1String(size)), {});
      QVERIFY2(notDrawn.isEmpty(), qPrintable(QLatin1String(name) + QLatin1Char(' ') + notDrawn.join(QStringLiteral(", "))));
    }
  }

  void theTrashPageDrawsFromADriveTrashedAfresh() {
    const QString trashed = dir_.filePath(QStringLiteral("trashed"));
    const QString makerSaid = pelk::design::testing::makePictureInputs(QStringLiteral(PELK_TRASHED_DRIVE_PROGRAM), {trashed});
    QVERIFY2(makerSaid.isEmpty(), qPrintable(makerSaid));
    QVERIFY(QFile::exists(trashed + QStringLiteral("/trashed.js")));
    const QString view = dir_.filePath(QStringLiteral("trash_pages.qml"));
    QFile::remove(view);
    QVERIFY(QFile::copy(QStringLiteral(PELK_MAIN_WINDOW_VIEWS "/trash_pages.qml"), view));
    const QStringList notDrawn = pelk::design::testing::renderWaysStill(
        QStringLiteral(PELK_RENDER_PROGRAM), view, dir_.path(),
        pelk::design::testing::everyScaleAndAppearance(QStringLiteral("1400x900")), {});
    QVERIFY2(notDrawn.isEmpty(), qPrintable(notDrawn.join(QStringLiteral(", "))));
  }
};

QTEST_GUILESS_MAIN(MainWindowDrawingTest)
#include "drawing_test.moc"
