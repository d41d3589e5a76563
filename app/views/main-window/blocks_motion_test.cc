// The building blocks' motion on the test's clock: islands made together arrive 0.12 s apart in
// their order, each along the glide spring (opacity, the 12 it rises and the 0.97 it grows from
// moving together); a segment well's key slides to the new choice on the select spring, and jumps
// there under reduce motion.

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <cmath>
#include <memory>
#include <optional>

#include "app/design/environment.h"
#include "app/design/motion.h"
#include "app/design/testing/made_with_motion.h"
#include "app/design/testing/manual_animation_driver.h"

// Names the plugins in code so that a static build links them in; the QML in these tests imports
// both modules.
Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)

namespace {

using pelk::design::springPosition;
using pelk::design::testing::ManualAnimationDriver;

// The `islands` list is how the C++ side reaches the three in index order; the index is what sets
// each one's turn.
constexpr char kThreeIslands[] =
    "Item {\n"
    "  property list<Item> islands: [a, b, c]\n"
    "  IslandIn { id: a; index: 0; width: 80; height: 40; Rectangle {} }\n"
    "  IslandIn { id: b; index: 1; width: 80; height: 40; Rectangle {} }\n"
    "  IslandIn { id: c; index: 2; width: 80; height: 40; Rectangle {} }\n"
    "}";

double read(QObject* o, const char* property) { return o->property(property).toDouble(); }

}  // namespace

class BlocksMotionTest : public QObject {
  Q_OBJECT

  QQmlEngine engine_;

  // Puts the imports in front of the snippet, so a test passes only its root element. The engine
  // is shared by the tests, while each root belongs to the test that made it.
  std::unique_ptr<QQuickItem> make(const QByteArray& qml, bool reduceMotion) {
    return pelk::design::testing::makeWithMotion(engine_, "import QtQuick\nimport Pelk.Design\nimport Pelk.MainWindow\n" + qml,
                                                 QUrl(QStringLiteral("qrc:/motion.qml")), {reduceMotion, false});
  }

 private slots:
  void initTestCase() { engine_.addImportPath(QStringLiteral("qrc:/qt-project.org/imports")); }

  void islandsArriveInTurnOnTheGlideSpring() {
    ManualAnimationDriver driver;
    auto root = make(kThreeIslands, false);
    QVERIFY(root);
    QList<QQuickItem*> bodies;
    QList<QObject*> islands;
    QQmlListReference list(root.get(), "islands");
    // Before the clock moves, each body must already stand at progress 0: transparent, 12 down and
    // at scale 0.97. Otherwise an island would flash in place before its turn.
    for (qsizetype i = 0; i < list.count(); ++i) {
      islands << list.at(i);
      bodies << list.at(i)->findChild<QQuickItem*>(QStringLiteral("body"));
      QVERIFY(bodies.back());
      QCOMPARE(bodies.back()->opacity(), 0.0);
      QCOMPARE(bodies.back()->y(), 12.0);
      QCOMPARE(bodies.back()->scale(), 0.97);
    }
    QCOMPARE(islands.size(), 3);

    // Millisecond by millisecond: when each starts to move, then where it is.
    std::optional<int> started[3];
    for (int ms = 1; ms <= 1200; ++ms) {
      driver.advanceBy(1);
      for (int i = 0; i < 3; ++i) {
        const double p = read(islands[i], "progress");
        // Progress first seen above 0 at `ms` means the spring set off one step earlier. An island
        // first moving at 121 has started at 120, so at 220 it is compared with the spring at 0.1
        // s.
        if (!started[i] && p > 0) started[i] = ms - 1;
        if (!started[i]) {
          QCOMPARE(bodies[i]->opacity(), 0.0);
          continue;
        }
        const double expected = springPosition(0.38, 0.92, (ms - *started[i]) / 1000.0);
        QVERIFY2(std::abs(p - expected) < 2e-3,
                 qPrintable(QStringLiteral("island %1 at %2 ms: %3, not %4").arg(i).arg(ms).arg(p).arg(expected)));
        // Opacity is held within 0 to 1, while y and scale follow the progress even past 1. At p =
        // 0.5 y is 6 and scale 0.985; at p = 1.02 y is -0.24 and scale 1.0006.
        QCOMPARE(bodies[i]->opacity(), std::clamp(p, 0.0, 1.0));
        QVERIFY(std::abs(bodies[i]->y() - (1 - p) * 12) < 1e-9);
        QVERIFY(std::abs(bodies[i]->scale() - (0.97 + 0.03 * p)) < 1e-9);
      }
    }
    for (int i = 0; i < 3; ++i) QVERIFY(started[i]);
    // The gaps are measured from the first island's own start, so a late first step shifts all
    // three alike and does not count as a wrong stagger.
    QVERIFY2(std::abs(*started[1] - *started[0] - 120) <= 1, qPrintable(QString::number(*started[1] - *started[0])));
    QVERIFY2(std::abs(*started[2] - *started[0] - 240) <= 1, qPrintable(QString::number(*started[2] - *started[0])));
    QVERIFY(*started[0] <= 16);
    // The last island has had about 960 ms by now, and each must rest on the exact end values, not
    // just near them.
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(bodies[i]->opacity(), 1.0);
      QCOMPARE(bodies[i]->y(), 0.0);
      QCOMPARE(bodies[i]->scale(), 1.0);
    }
  }

  void theSegmentKeySlidesOnTheSelectSpring() {
    ManualAnimationDriver driver;
    auto well = make("SegmentWell { options: [{ value: \"a\", title: \"List\" }, { value: \"b\", title: \"Mosaic\" },"
                     " { value: \"c\", title: \"Columns\" }]; selection: \"a\" }",
                     false);
    QVERIFY(well);
    // The key's position means something only once the well has laid out its segments, so `from`
    // is read after this.
    QTRY_VERIFY(well->property("settled").toBool());
    auto* key = well->property("key").value<QQuickItem*>();
    const double from = key->x();
    QVariant third;
    // Segments count from 0, so 2 is the one titled "Columns".
    QMetaObject::invokeMethod(well.get(), "segmentAt", Q_RETURN_ARG(QVariant, third), Q_ARG(QVariant, 2));
    auto* target = third.value<QQuickItem*>();
    QVERIFY(target);
    // The key rests 2 to the right of its segment's own x, and the last check holds it to exactly
    // that.
    const double to = target->x() + 2;
    QVERIFY(to > from);
    // Emits the segment's signal directly, so no window or mouse event is involved.
    QMetaObject::invokeMethod(target, "clicked");
    QCOMPARE(well->property("selection").toString(), QStringLiteral("c"));

    std::optional<int> started;
    for (int ms = 1; ms <= 1000; ++ms) {
      driver.advanceBy(1);
      const double x = key->x();
      if (!started && x != from) started = ms - 1;
      if (!started) continue;
      const double expected = from + (to - from) * springPosition(0.28, 1.0, (ms - *started) / 1000.0);
      // The tolerance grows with the distance: over a travel of 100 the key may be off by less
      // than 1.
      QVERIFY2(std::abs(x - expected) < 1e-2 * (to - from),
               qPrintable(QStringLiteral("key at %1 ms: %2, not %3").arg(ms).arg(x).arg(expected)));
    }
    QVERIFY(started && *started <= 16);
    QCOMPARE(key->x(), to);
  }

  void underReduceMotionTheKeyJumps() {
    ManualAnimationDriver driver;
    auto well = make("SegmentWell { options: [{ value: 1, title: \"Roomy\" }, { value: 2, title: \"Compact\" }]; selection: 1 }",
                     true);
    QVERIFY(well);
    QTRY_VERIFY(well->property("settled").toBool());
    auto* key = well->property("key").value<QQuickItem*>();
    QVariant second;
    QMetaObject::invokeMethod(well.get(), "segmentAt", Q_RETURN_ARG(QVariant, second), Q_ARG(QVariant, 1));
    auto* target = second.value<QQuickItem*>();
    QMetaObject::invokeMethod(target, "clicked");
    // The driver is never advanced between the click and this check, so any animation at all would
    // leave the key at its old place and fail here.
    QCOMPARE(key->x(), target->x() + 2);
    // Titles differ in length, so the key has to take the new segment's width as well as its
    // place.
    QCOMPARE(key->width(), target->width());
  }
};

QTEST_MAIN(BlocksMotionTest)
#include "blocks_motion_test.moc"
