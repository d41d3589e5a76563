// The tray drawn by pelk-render: the marks (rings and their arcs, bars, the turned chevron) and the
// account menu's glass over the frame match their golden images; every picture of the tray's views
// draws without a QML error. Remake the goldens after an intended change of drawing with:
//   PELK_REMAKE_GOLDENS=1 ctest --test-dir build/asan -R tray_drawing_test

#include <QTemporaryDir>
#include <QtTest>

#include "app/design/testing/golden.h"
#include "app/design/testing/render_run.h"

class TrayDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  QString render(const QString& view, const QStringList& options) {
    const QString out = dir_.filePath(QStringLiteral("out.png"));
    if (!pelk::design::testing::renderView(QStringLiteral(PELK_RENDER_PROGRAM), QStringLiteral(PELK_TRAY_VIEWS "/") + view, out,
                                           options + QStringList{QStringLiteral("--set"), QStringLiteral("motionStill=true")})) {
      return {};
    }
    return out;
  }

 private slots:
  void imagesMatchTheirGoldens_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("size");
    QTest::newRow("marks") << "marks" << "320x120";
    QTest::newRow("account_menu") << "account_menu" << "440x420";
  }

  void imagesMatchTheirGoldens() {
    QFETCH(QString, view);
    QFETCH(QString, size);
    // The menu stands still with reduce motion: otherwise its first frame is the start of its fade.
    // The goldens were drawn a picture a run: a picture drawn after a live switch of appearance
    // must match them too.
    const auto ways = pelk::design::testing::everyScaleAndAppearance(size);
    const QStringList notDrawn = pelk::design::testing::renderWaysStill(
        QStringLiteral(PELK_RENDER_PROGRAM), QStringLiteral(PELK_TRAY_VIEWS "/") + view + QStringLiteral(".qml"), dir_.path(),
        ways, {QStringLiteral("--set"), QStringLiteral("reduceMotion=true")});
    QVERIFY2(notDrawn.isEmpty(), qPrintable(notDrawn.join(QStringLiteral(", "))));
    for (const auto& way : ways) {
      const QString why = pelk::design::testing::compareWithGolden(
          pelk::design::testing::wayPicture(dir_.path(), way),
          QStringLiteral(PELK_TRAY_GOLDENS "/%1_%2_%3x.png").arg(view, way.appearance, way.scale));
      QVERIFY2(why.isEmpty(), qPrintable(way.name + QStringLiteral(": ") + why));
    }
  }

  void everyPictureDraws_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QStringList>("options");
    const auto opts = [](const char* size, const char* scale, const char* appearance) {
      return QStringList{QStringLiteral("--size"), QLatin1String(size), QStringLiteral("--scale"), QLatin1String(scale),
                         QStringLiteral("--appearance"), QLatin1String(appearance)};
    };
    QTest::newRow("busy frame") << "activity_busy.qml" << opts("440x700", "2", "dark");
    QTest::newRow("groups open") << "activity_groups.qml" << opts("440x900", "1", "light");
    QTest::newRow("nothing moving") << "frame_empty.qml" << opts("440x340", "1", "dark");
    QTest::newRow("each tab empty") << "frame_tabs.qml" << opts("1808x300", "2", "light");
    QTest::newRow("empty states") << "empty_states.qml" << opts("440x460", "2", "light");
    QTest::newRow("headers") << "headers.qml" << opts("440x300", "1", "light");
    QTest::newRow("rows pressed") << "rows.qml" << (opts("440x560", "2", "dark") + QStringList{"--set", "interactionShown=Pressed"});
    QTest::newRow("tooltip") << "tooltip.qml" << opts("440x120", "1", "dark");
    QTest::newRow("recent rows") << "recent_rows.qml" << opts("440x180", "2", "dark");
    QTest::newRow("notices") << "notices.qml" << opts("904x420", "1", "dark");
    QTest::newRow("gate") << "gate.qml" << opts("904x460", "2", "light");
    QTest::newRow("badge legend") << "badge_legend.qml" << opts("440x560", "2", "dark");
    QTest::newRow("open elsewhere") << "presence.qml" << opts("440x420", "1", "light");
    QTest::newRow("open elsewhere, hovered") << "presence.qml" << (opts("440x420", "2", "dark") + QStringList{"--set", "interactionShown=Hover"});
    QTest::newRow("devices panel") << "devices_panel.qml" << opts("640x1700", "2", "dark");
    QTest::newRow("devices under one name") << "devices_twins.qml" << opts("640x1000", "1", "light");
    QTest::newRow("drive rows") << "drive_rows.qml" << opts("880x560", "2", "dark");
    QTest::newRow("share phases") << "share_phases.qml" << opts("1760x520", "2", "dark");
    QTest::newRow("trash rows hovered") << "trash_rows.qml"
                                        << (opts("440x180", "1", "light") + QStringList{"--set", "interactionShown=Hover"});
    QTest::newRow("drive rows hovered") << "drive_rows.qml"
                                        << (opts("880x560", "1", "light") + QStringList{"--set", "interactionShown=Hover"});
  }

  void everyPictureDraws() {
    QFETCH(QString, view);
    QFETCH(QStringList, options);
    QVERIFY(!render(view, options).isEmpty());
  }

  // Views drawn at each scale and appearance, each scale in one run.
  void everyWayDraws_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("size");
    QTest::newRow("support") << "support.qml" << "440x380";
    QTest::newRow("kept copies") << "activity_kept.qml" << "440x1000";
    // The whole tray signed out, signed in, offline and through a gateway outage.
    for (const char* view : {"tray_signed_out", "tray_signed_in", "tray_offline", "tray_outage"}) {
      QTest::newRow(view) << (QLatin1String(view) + QStringLiteral(".qml")) << "440x480";
    }
  }

  void everyWayDraws() {
    QFETCH(QString, view);
    QFETCH(QString, size);
    const QStringList notDrawn = pelk::design::testing::renderWaysStill(
        QStringLiteral(PELK_RENDER_PROGRAM), QStringLiteral(PELK_TRAY_VIEWS "/") + view, dir_.path(),
        pelk::design::testing::everyScaleAndAppearance(size), {});
    QVERIFY2(notDrawn.isEmpty(), qPrintable(notDrawn.join(QStringLiteral(", "))));
  }
};

QTEST_GUILESS_MAIN(TrayDrawingTest)
#include "drawing_test.moc"
