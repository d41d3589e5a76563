// The first run's motion on the test's clock: a celebrating hero stays invisible at 0.92 of its
// size until the landing spring starts 0.2 s after it shows, then follows that spring; a plain hero,
// or any hero under reduce motion or the still flag, is shown at once with nothing running; the
// room's card and rail come in 0.12 s apart.

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <cmath>
#include <memory>

#include "app/design/environment.h"
#include "app/design/motion.h"
#include "app/design/testing/made_with_motion.h"
#include "app/design/testing/manual_animation_driver.h"
#include "app/design/testing/quick_find.h"

// Static QML plugins need these imports to be linked in and registered; without them the engine
// could not resolve the modules that the snippets import.
Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindow_ChromePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_UpdatesPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_FirstRunPlugin)

namespace {

using pelk::design::springPosition;
using pelk::design::testing::findNamed;
using pelk::design::testing::ManualAnimationDriver;

// The two ways of holding motion still are kept apart so that each can be tested alone.
enum class Still { none, reduceMotion, motionStill };

}  // namespace

class FirstRunMotionTest : public QObject {
  Q_OBJECT

  QQmlEngine engine_;

  // Prepends the imports, so a test passes only the element it wants. The choice becomes two
  // flags, and Still::none leaves both false.
  std::unique_ptr<QQuickItem> make(const QByteArray& qml, Still still) {
    return pelk::design::testing::makeWithMotion(engine_, "import QtQuick\nimport Pelk.FirstRun\n" + qml,
                                                 QUrl(QStringLiteral("qrc:/motion.qml")),
                                                 {still == Still::reduceMotion, still == Still::motionStill});
  }

 private slots:
  void initTestCase() { engine_.addImportPath(QStringLiteral("qrc:/qt-project.org/imports")); }

  void aCelebratingHeroLandsOnTheSpringAfterAFifthOfASecond() {
    // Made before the hero, so that an animation starting as the hero is created already runs on
    // the manual clock.
    ManualAnimationDriver driver;
    auto hero = make("FRHero { celebrate: true }", Still::none);
    QVERIFY(hero);
    QQuickItem* picture = findNamed(hero.get(), QStringLiteral("picture"));
    QVERIFY(picture);
    QCOMPARE(picture->opacity(), 0.0);
    QCOMPARE(picture->scale(), 0.92);
    QObject* run = hero->findChild<QObject*>(QStringLiteral("landingRun"));
    QVERIFY(run);
    // The run is already going while the picture is invisible, because the pause is part of it.
    QVERIFY(run->property("running").toBool());
    // Twenty advances of 10 ms cover the pause. The checks stop at 190 ms, since at 200 the spring
    // may already have begun.
    for (int ms = 0; ms < 200; ms += 10) {
      driver.advanceBy(10);
      if (ms + 10 < 200) {
        QCOMPARE(picture->opacity(), 0.0);
        QCOMPARE(picture->scale(), 0.92);
      }
    }
    // From the end of the pause, the spring's closed form, a step at a time.
    for (int ms = 16; ms <= 480; ms += 16) {
      driver.advanceBy(16);
      // The spring's time counts from the end of the pause, in seconds: at 216 ms elapsed it is
      // 0.016.
      const double at = springPosition(0.55, 0.62, (driver.elapsed() - 200) / 1000.0);
      // The spring's 0 to 1 maps onto the scale's 0.92 to 1.0, and a position above 1 takes the
      // scale past full size. The tolerance of 0.01 is an eighth of that travel.
      QVERIFY2(std::abs(picture->scale() - (0.92 + 0.08 * at)) < 0.01,
               qPrintable(QStringLiteral("%1 ms: %2 against %3, %4 elapsed").arg(ms).arg(picture->scale()).arg(0.92 + 0.08 * at).arg(driver.elapsed())));
    }
    QVERIFY(hero->property("landed").toBool());
    // Another 3.2 s lets the spring settle, so the end values can be compared without the wider
    // tolerance.
    for (int i = 0; i < 200; ++i) driver.advanceBy(16);
    QCOMPARE(picture->opacity(), 1.0);
    QCOMPARE(picture->scale(), 1.0);
  }

  void heroesThatNeedNoLandingShowAtOnce_data() {
    QTest::addColumn<QByteArray>("qml");
    // Carried as an int, because a test data column needs a type known to Qt's meta-type system;
    // the test casts it back.
    QTest::addColumn<int>("still");
    QTest::newRow("not celebrating") << QByteArray("FRHero {}") << int(Still::none);
    QTest::newRow("celebrating under reduce motion") << QByteArray("FRHero { celebrate: true }")
                                                     << int(Still::reduceMotion);
    QTest::newRow("celebrating under the still flag") << QByteArray("FRHero { celebrate: true }")
                                                      << int(Still::motionStill);
  }
  void heroesThatNeedNoLandingShowAtOnce() {
    QFETCH(QByteArray, qml);
    QFETCH(int, still);
    ManualAnimationDriver driver;
    auto hero = make(qml, Still(still));
    QVERIFY(hero);
    QQuickItem* picture = findNamed(hero.get(), QStringLiteral("picture"));
    QCOMPARE(picture->opacity(), 1.0);
    QCOMPARE(picture->scale(), 1.0);
    QObject* run = hero->findChild<QObject*>(QStringLiteral("landingRun"));
    QVERIFY(run);
    QVERIFY(!run->property("running").toBool());
    // Goes past the 200 ms pause, so a landing that was merely delayed would show up.
    driver.advanceBy(300);
    // A hero shown at once never counts as landed, although its picture is at full size.
    QVERIFY(!hero->property("landed").toBool());
  }

  void theRoomsCardAndRailComeInATenthAndAHalfApart() {
    ManualAnimationDriver driver;
    auto room = make(
        "FirstRunRoom { width: 800; height: 700; steps: [\"signIn\", \"approval\", \"storage\"]; at: \"signIn\"\n"
        "  card: Component { Item { implicitHeight: 100 } } }",
        Still::none);
    QVERIFY(room);
    // Both islands have an item named "body", so each is looked up inside its own island.
    QQuickItem* card = findNamed(findNamed(room.get(), QStringLiteral("cardIsland")), QStringLiteral("body"));
    QQuickItem* rail = findNamed(findNamed(room.get(), QStringLiteral("railIsland")), QStringLiteral("body"));
    QVERIFY(card && rail);
    int cardStarted = -1, railStarted = -1;
    // Opacity is read before each 4 ms advance, so a start is noted less than one step late. That
    // is why the gap may differ from 120 ms by up to 4.
    for (int ms = 0; ms <= 400; ms += 4) {
      if (cardStarted < 0 && card->opacity() > 0) cardStarted = ms;
      if (railStarted < 0 && rail->opacity() > 0) railStarted = ms;
      driver.advanceBy(4);
    }
    // A value still at -1 means that the item never became visible within the sampled time.
    QVERIFY(cardStarted >= 0 && railStarted >= 0);
    QVERIFY2(std::abs((railStarted - cardStarted) - 120) <= 4,
             qPrintable(QStringLiteral("%1 then %2").arg(cardStarted).arg(railStarted)));
  }
};

QTEST_MAIN(FirstRunMotionTest)
#include "motion_test.moc"
