// The new-drive stage's motion on the test's clock: a new colour turns the old art away to 14
// degrees as it fades and the new one in from -14 as it shows, over the 0.56-s glide; while the
// drive is being made the art settles at 0.96 of its size and 0.86 opaque on the glide, with the
// sheen sweeping across every 1.8 s; and under reduce motion or the still flag each change is there
// at once, with no turn and no sheen.

#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <memory>

#include "app/design/testing/made_with_motion.h"
#include "app/design/testing/manual_animation_driver.h"
#include "app/design/testing/quick_find.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindow_ChromePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_UpdatesPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_FirstRunPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MountingPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_CreateDrivePlugin)

namespace {

using pelk::design::testing::findNamed;
using pelk::design::testing::makeWithMotion;
using pelk::design::testing::ManualAnimationDriver;

enum class Still { none, reduceMotion, motionStill };

constexpr int kGlideMs = 560;

}  // namespace

class CreateDriveMotionTest : public QObject {
  Q_OBJECT

  QQmlEngine engine_;

  std::unique_ptr<QQuickItem> stage(Still still) {
    return makeWithMotion(engine_, "import QtQuick\nimport Pelk.CreateDrive\nCDStage { width: 752; height: 800; side: 320 }",
                          QUrl(QStringLiteral("qrc:/motion.qml")),
                          {still == Still::reduceMotion, still == Still::motionStill});
  }

  static qreal degrees(QQuickItem* art) { return art->property("degrees").toReal(); }

 private slots:
  void initTestCase() { engine_.addImportPath(QStringLiteral("qrc:/qt-project.org/imports")); }

  void aNewColourTurnsTheOldArtAwayAndTheNewOneInOverTheGlide() {
    ManualAnimationDriver driver;
    auto s = stage(Still::none);
    QVERIFY(s);
    QQuickItem* leaving = findNamed(s.get(), QStringLiteral("leaving"));
    QQuickItem* art = findNamed(s.get(), QStringLiteral("art"));
    QVERIFY(leaving && art);
    QVERIFY(!leaving->isVisible());
    s->setProperty("colour", QStringLiteral("sage"));
    // The turn joins the clock at its first frame.
    driver.advanceBy(0);
    QVERIFY(leaving->isVisible());
    QCOMPARE(degrees(leaving), 0.0);
    QCOMPARE(leaving->opacity(), 1.0);
    QCOMPARE(degrees(art), -14.0);
    QCOMPARE(art->opacity(), 0.0);
    qreal before = 0;
    for (int ms = 40; ms < kGlideMs; ms += 40) {
      driver.advanceBy(40);
      const qreal turn = s->property("turn").toReal();
      QVERIFY2(turn > before && turn < 1, qPrintable(QStringLiteral("turn %1 at %2 ms").arg(turn).arg(ms)));
      before = turn;
      // The two move as one: the old one as far turned away as the new one has still to come in.
      QCOMPARE(degrees(leaving), 14 * turn);
      QCOMPARE(degrees(art), -14 * (1 - turn));
      QCOMPARE(leaving->opacity() + art->opacity(), 1.0);
    }
    driver.advanceBy(40);
    QCOMPARE(degrees(art), 0.0);
    QCOMPARE(art->opacity(), 1.0);
    // The turn's end is told at the next frame.
    driver.advanceBy(16);
    QVERIFY2(!leaving->isVisible(), "the old art is gone once the new one has turned in");
  }

  void whileBusyTheArtSettlesAt96And86AndTheSheenSweepsEvery18Seconds() {
    ManualAnimationDriver driver;
    auto s = stage(Still::none);
    QVERIFY(s);
    QQuickItem* square = findNamed(s.get(), QStringLiteral("artSquare"));
    QQuickItem* sheen = findNamed(s.get(), QStringLiteral("sheen"));
    QVERIFY(square && sheen);
    QVERIFY(!sheen->isVisible());
    s->setProperty("busy", true);
    driver.advanceBy(0);
    QVERIFY(sheen->isVisible());
    QCOMPARE(square->scale(), 1.0);
    QCOMPARE(square->opacity(), 1.0);
    driver.advanceBy(kGlideMs / 2);
    QVERIFY2(square->scale() < 1.0 && square->scale() > 0.96, qPrintable(QString::number(square->scale())));
    QVERIFY(square->opacity() < 1.0 && square->opacity() > 0.86);
    driver.advanceBy(kGlideMs / 2);
    QCOMPARE(square->scale(), 0.96);
    QCOMPARE(square->opacity(), 0.86);
    // The sweep runs from the left edge to the right one in 1.8 s, and again.
    const auto sweep = [&] { return sheen->property("sweep").toReal(); };
    driver.advanceBy(900 - kGlideMs);
    QVERIFY2(qAbs(sweep() - 0.5) < 0.02, qPrintable(QString::number(sweep())));
    driver.advanceBy(1800);
    QVERIFY2(qAbs(sweep() - 0.5) < 0.02, qPrintable(QString::number(sweep())));
    s->setProperty("busy", false);
    QVERIFY(!sheen->isVisible());
    driver.advanceBy(0);
    driver.advanceBy(kGlideMs);
    QCOMPARE(square->scale(), 1.0);
    QCOMPARE(square->opacity(), 1.0);
  }

  void withMotionOffEachChangeIsThereAtOnce_data() {
    QTest::addColumn<int>("still");
    QTest::newRow("reduce motion") << int(Still::reduceMotion);
    QTest::newRow("motion still") << int(Still::motionStill);
  }
  void withMotionOffEachChangeIsThereAtOnce() {
    QFETCH(int, still);
    ManualAnimationDriver driver;
    auto s = stage(Still(still));
    QVERIFY(s);
    QQuickItem* leaving = findNamed(s.get(), QStringLiteral("leaving"));
    QQuickItem* art = findNamed(s.get(), QStringLiteral("art"));
    QQuickItem* square = findNamed(s.get(), QStringLiteral("artSquare"));
    QQuickItem* sheen = findNamed(s.get(), QStringLiteral("sheen"));
    QVERIFY(leaving && art && square && sheen);
    s->setProperty("colour", QStringLiteral("sage"));
    QVERIFY(!leaving->isVisible());
    QCOMPARE(degrees(art), 0.0);
    QCOMPARE(art->opacity(), 1.0);
    s->setProperty("busy", true);
    QCOMPARE(square->scale(), 0.96);
    QCOMPARE(square->opacity(), 0.86);
    QVERIFY2(!sheen->isVisible(), "no sheen while motion is off");
  }
};

QTEST_MAIN(CreateDriveMotionTest)
#include "motion_test.moc"
