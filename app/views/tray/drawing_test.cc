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
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QString>("appearance");
    for (const char* appearance : {"light", "dark"}) {
      for (const char* scale : {"1", "2"}) {
        const QString suffix = QStringLiteral("_%1_%2x").arg(QLatin1String(appearance), QLatin1String(scale));
        QTest::newRow(qPrintable(QStringLiteral("marks") + suffix)) << "marks" << "320x120" << scale << appearance;
        QTest::newRow(qPrintable(QStringLiteral("account_menu") + suffix)) << "account_menu" << "440x420" << scale << appearance;
      }
    }
  }

  void imagesMatchTheirGoldens() {
    QFETCH(QString, view);
    QFETCH(QString, size);
    QFETCH(QString, scale);
    QFETCH(QString, appearance);
    // The menu stands still with reduce motion: otherwise its first frame is the start of its fade.
    const QString out = render(view + QStringLiteral(".qml"),
                               {QStringLiteral("--size"), size, QStringLiteral("--scale"), scale, QStringLiteral("--appearance"),
                                appearance, QStringLiteral("--set"), QStringLiteral("reduceMotion=true")});
    QVERIFY(!out.isEmpty());
    const QString why = pelk::design::testing::compareWithGolden(
        out, QStringLiteral(PELK_TRAY_GOLDENS "/%1_%2_%3x.png").arg(view, appearance, scale));
    QVERIFY2(why.isEmpty(), qPrintable(why));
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
    for (const auto& way : pelk::design::testing::everyScaleAndAppearance(QStringLiteral("440x380"))) {
      QTest::newRow(qPrintable(QStringLiteral("support ") + way.name)) << "support.qml" << way.options;
    }
    QTest::newRow("devices panel") << "devices_panel.qml" << opts("640x1700", "2", "dark");
    QTest::newRow("drive rows") << "drive_rows.qml" << opts("880x560", "2", "dark");
    QTest::newRow("share phases") << "share_phases.qml" << opts("1760x520", "2", "dark");
    QTest::newRow("trash rows hovered") << "trash_rows.qml"
                                        << (opts("440x180", "1", "light") + QStringList{"--set", "interactionShown=Hover"});
    QTest::newRow("drive rows hovered") << "drive_rows.qml"
                                        << (opts("880x560", "1", "light") + QStringList{"--set", "interactionShown=Hover"});
    // The whole tray signed out, signed in and offline, at each scale and appearance.
    for (const char* view : {"tray_signed_out", "tray_signed_in", "tray_offline"}) {
      for (const auto& way : pelk::design::testing::everyScaleAndAppearance(QStringLiteral("440x480"))) {
        QTest::newRow(qPrintable(QLatin1String(view) + QLatin1Char(' ') + way.name))
            << (QLatin1String(view) + QStringLiteral(".qml")) << way.options;
      }
    }
  }

  void everyPictureDraws() {
    QFETCH(QString, view);
    QFETCH(QStringList, options);
    QVERIFY(!render(view, options).isEmpty());
  }
};

QTEST_GUILESS_MAIN(TrayDrawingTest)
#include "drawing_test.moc"
