// A drive's settings drawn by pelk-render in the four ways people look at them (1x and 2x, light
// and dark), without a QML error: the General tab for an owner, a member, a Guest, while the team
// loads, with a long name and offline; and the storage bar measuring, with its own limit, over
// its limit, nearly full and without one; the disk tiles selected, not, missing and long-named, and
// the stat figures, one still measuring; the storage card with a limit of its own being saved, on a
// nearly full disk, measuring, with its disk away, and narrow with right-to-left names while saving;
// the Danger zone coming soon, ready, retired, in flight, failed, signed out, and narrow with a long
// right-to-left name; the move card in every state of a move, also with its keys hovered and
// pressed (at 1x), and narrow with a right-to-left drive name and a long disk name; the
// kept-offline list loading, filtered, scrolling, empty, unavailable,
// failed and waiting for space, narrow with right-to-left names; and the On this device tab signed
// out on a custom location, offline choosing a disk, measuring, with moves still to come, with long
// names while clearing, and narrow with right-to-left names; the list and the tab also hovered and
// pressed at 1x.
// PELK_PICTURES_OUT, when set, keeps the pictures there
// (a folder a view) for people to look at.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <utility>

#include "app/design/testing/render_run.h"

class DriveSettingsDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

 private slots:
  void theDrivesSettingsDraw_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("shown");  // the interaction forced on every control; empty for none
    QTest::newRow("general") << QStringLiteral("general_tab") << QStringLiteral("2000x2100") << QString();
    QTest::newRow("storage bar") << QStringLiteral("storage_bar") << QStringLiteral("640x330") << QString();
    QTest::newRow("disk tiles") << QStringLiteral("disk_tiles") << QStringLiteral("700x300") << QString();
    QTest::newRow("storage card") << QStringLiteral("storage_card") << QStringLiteral("720x2000") << QString();
    QTest::newRow("danger zone") << QStringLiteral("danger_zone") << QStringLiteral("1900x2100") << QString();
    QTest::newRow("kept offline list") << QStringLiteral("kept_offline_list") << QStringLiteral("1400x1500") << QString();
    QTest::newRow("device tab") << QStringLiteral("device_tab") << QStringLiteral("2160x2000") << QString();
    QTest::newRow("device tab more") << QStringLiteral("device_tab_more") << QStringLiteral("1900x2000") << QString();
    for (const char* shown : {"Hover", "Pressed"}) {
      for (const auto& [view, size] : {std::pair{"kept_offline_list", "1400x1500"}, std::pair{"device_tab", "2160x2000"}}) {
        const QString name = QLatin1String(view) + QLatin1Char(' ') + QString::fromLatin1(shown).toLower();
        QTest::newRow(qPrintable(name)) << QString::fromLatin1(view) << QString::fromLatin1(size) << QString::fromLatin1(shown);
      }
    }
  }
  void theDrivesSettingsDraw() {
    QFETCH(QString, view);
    QFETCH(QString, size);
    QFETCH(QString, shown);
    const QString kept = qEnvironmentVariable("PELK_PICTURES_OUT");
    const QString out = (kept.isEmpty() ? dir_.path() : kept + QLatin1Char('/') + view) +
                        (shown.isEmpty() ? QString() : QLatin1Char('-') + shown.toLower());
    QVERIFY(QDir().mkpath(out));
    QList<pelk::design::testing::RenderWay> ways = pelk::design::testing::everyScaleAndAppearance(size);
    QStringList options;
    if (!shown.isEmpty()) {
      ways.removeIf([](const pelk::design::testing::RenderWay& w) { return w.scale != QLatin1String("1"); });
      options = {QStringLiteral("--set"), QStringLiteral("interactionShown=") + shown};
    }
    const QStringList notDrawn = pelk::design::testing::renderWaysStill(
        QStringLiteral(PELK_RENDER_PROGRAM), QStringLiteral(PELK_DRIVE_SETTINGS_VIEWS "/") + view + QStringLiteral(".qml"),
        out, ways, options);
    QVERIFY2(notDrawn.isEmpty(), qPrintable(notDrawn.join(QStringLiteral(", "))));
  }

  // The move card's states: the four ways, then every key hovered and pressed at 1x.
  void theMoveCardDraws_data() {
    QTest::addColumn<QString>("shown");  // the interaction forced on every key; empty for none
    QTest::newRow("as it rests") << QString();
    QTest::newRow("hovered") << QStringLiteral("Hover");
    QTest::newRow("pressed") << QStringLiteral("Pressed");
  }
  void theMoveCardDraws() {
    QFETCH(QString, shown);
    const QString kept = qEnvironmentVariable("PELK_PICTURES_OUT");
    QString out = (kept.isEmpty() ? dir_.path() : kept) + QStringLiteral("/storage_move");
    QList<pelk::design::testing::RenderWay> ways = pelk::design::testing::everyScaleAndAppearance(QStringLiteral("1440x1300"));
    QStringList options;
    if (!shown.isEmpty()) {
      ways.removeIf([](const pelk::design::testing::RenderWay& w) { return w.scale != QLatin1String("1"); });
      options = {QStringLiteral("--set"), QStringLiteral("interactionShown=") + shown};
      out += QLatin1Char(' ') + shown.toLower();
    }
    QVERIFY(QDir().mkpath(out));
    const QStringList notDrawn = pelk::design::testing::renderWaysStill(
        QStringLiteral(PELK_RENDER_PROGRAM), QStringLiteral(PELK_DRIVE_SETTINGS_VIEWS "/storage_move.qml"), out, ways,
        options);
    QVERIFY2(notDrawn.isEmpty(), qPrintable(notDrawn.join(QStringLiteral(", "))));
  }
};

QTEST_GUILESS_MAIN(DriveSettingsDrawingTest)
#include "drawing_test.moc"
