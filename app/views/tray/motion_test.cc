// The tray's motion on the test's clock: the tab pill rides the 0.28 s critically damped spring,
// a group's files unroll along the 0.56 s curve and roll up along the 0.18 s one with the chevron
// turning on the 0.18 s one, the account menu comes in on the spring and goes along the 0.12 s exit
// curve; with reduce motion each lands at once.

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
#include "app/design/testing/manual_animation_driver.h"
#include "app/design/tokens/tokens.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_TrayPlugin)

namespace {

using pelk::design::bezierY;
using pelk::design::findMotion;
using pelk::design::springPosition;

// Moments along a run, in ms, past its end too.
constexpr int kSteps[] = {16, 16, 32, 48, 64, 96, 120, 200, 300};

// A summary of two uploads.
constexpr char kSummary[] =
    "TraySummaryRow { width: 424; group: TrayValues.plan(["
    "TrayValues.transfer({ drive: \"Studio\", fileID: 1, size: 10, local: 10, owed: 10, path: \"/a\" }),"
    "TrayValues.transfer({ drive: \"Studio\", fileID: 2, size: 10, local: 10, owed: 5, path: \"/b\" })]).groups[0] }";

double read(QObject* o, const char* property) { return o->property(property).toDouble(); }

}  // namespace

class TrayMotionTest : public QObject {
  Q_OBJECT

  QQmlEngine engine_;

  std::unique_ptr<QQuickItem> make(const QByteArray& qml, bool reduceMotion) {
    QQmlComponent component(&engine_);
    component.setData("import QtQuick\nimport Pelk.Design\nimport Pelk.Tray\n" + qml, QUrl(QStringLiteral("qrc:/motion.qml")));
    auto* item = qobject_cast<QQuickItem*>(component.create());
    if (!item) qWarning("%s", qPrintable(component.errorString()));
    if (item) pelk::design::Environment::of(item)->setReduceMotion(reduceMotion);
    return std::unique_ptr<QQuickItem>(item);
  }

  // Follows `property` of `o` for a run from `from` to `to` set off just now: at each moment it
  // must be where `shape(seconds run)` puts it. Qt starts a run's clock at a tick near the change
  // (which one depends on whether its timer was already going), so the run's start is found from
  // the first moment it has moved, to the millisecond, and every later moment must then fit.
  template <typename Shape>
  void follow(pelk::design::testing::ManualAnimationDriver& driver, QObject* o, const char* property, double from, double to,
              Shape shape) {
    const double slack = 1e-3 * std::max(1.0, std::abs(to - from));
    const auto at = [&](int ms) { return from + (to - from) * shape(std::max(0, ms) / 1000.0); };
    int elapsed = 0;
    std::optional<int> shift;
    for (int step : kSteps) {
      driver.advanceBy(step);
      elapsed += step;
      const double now = read(o, property);
      if (!shift && std::abs(now - from) >= slack) {
        for (int s = -32; s <= 32 && !shift; ++s) {
          if (std::abs(now - at(elapsed + s)) < slack) shift = s;
        }
        QVERIFY2(shift, qPrintable(QStringLiteral("%1 is %2 at %3 ms, on no moment of its curve")
                                       .arg(QLatin1String(property)).arg(now).arg(elapsed)));
      }
      if (!shift) continue;
      QVERIFY2(std::abs(now - at(elapsed + *shift)) < slack,
               qPrintable(QStringLiteral("%1 at %2 ms: %3, not %4").arg(QLatin1String(property)).arg(elapsed + *shift)
                              .arg(now).arg(at(elapsed + *shift))));
    }
    QVERIFY(shift);
    QCOMPARE(read(o, property), to);
  }

 private slots:
  void initTestCase() { engine_.addImportPath(QStringLiteral("qrc:/qt-project.org/imports")); }

  void thePillRidesTheSpring() {
    pelk::design::testing::ManualAnimationDriver driver;
    auto strip = make("TrayTabs { width: 440 }", false);
    QVERIFY(strip);
    QTRY_VERIFY(strip->property("settled").toBool());
    auto* pill = strip->property("pill").value<QQuickItem*>();
    const double from = pill->x();
    strip->setProperty("selection", QStringLiteral("trash"));
    const double to = 8 + 4 + 3 * (read(pill, "width") + 4);
    follow(driver, pill, "x", from, to, [](double s) { return springPosition(0.28, 1.0, std::min(s, 2.0)); });
  }

  void theFilesUnrollAndRollUpAlongTheirCurves() {
    pelk::design::testing::ManualAnimationDriver driver;
    auto files = make("TrayGroupFiles { width: 424 }", false);
    QVERIFY(files);
    const auto& glide = *findMotion("motionSettleIn");
    const auto& quick = *findMotion("settle");
    files->setProperty("open", true);
    follow(driver, files.get(), "unrolled", 0, 1, [&](double s) { return bezierY(glide, std::min(1.0, s / 0.56)); });
    files->setProperty("open", false);
    follow(driver, files.get(), "unrolled", 1, 0, [&](double s) { return bezierY(quick, std::min(1.0, s / 0.18)); });
  }

  void theChevronTurnsAlongTheQuickCurve() {
    pelk::design::testing::ManualAnimationDriver driver;
    auto row = make(kSummary, false);
    QVERIFY(row);
    auto* chevron = row->property("chevron").value<QObject*>();
    const auto& quick = *findMotion("settle");
    row->setProperty("open", true);
    follow(driver, chevron, "angle", 0, 180, [&](double s) { return bezierY(quick, std::min(1.0, s / 0.18)); });
  }

  void theMenuComesOnTheSpringAndGoesAlongTheExitCurve() {
    pelk::design::testing::ManualAnimationDriver driver;
    auto frame = make("TrayFrame { header: TrayHeader {} }", false);
    QVERIFY(frame);
    auto* loader = frame->findChild<QQuickItem*>(QStringLiteral("menuLoader"));
    QVERIFY(loader);
    QVERIFY(QMetaObject::invokeMethod(frame->property("header").value<QObject*>(), "toggleMenu"));
    QVERIFY(frame->property("accountOpen").toBool());
    follow(driver, loader, "opacity", 0, 1, [](double s) { return springPosition(0.28, 1.0, std::min(s, 2.0)); });
    const auto& exit = *findMotion("motionPopoverOut");
    QVERIFY(QMetaObject::invokeMethod(frame.get(), "closeMenu"));
    follow(driver, loader, "opacity", 1, 0, [&](double s) { return bezierY(exit, std::min(1.0, s / 0.12)); });
    QVERIFY(!loader->property("active").toBool());
  }

  void reduceMotionLandsAtOnce() {
    pelk::design::testing::ManualAnimationDriver driver;
    auto strip = make("TrayTabs { width: 440 }", true);
    QTRY_VERIFY(strip->property("settled").toBool());
    auto* pill = strip->property("pill").value<QQuickItem*>();
    strip->setProperty("selection", QStringLiteral("share"));
    QCOMPARE(pill->x(), 8 + 4 + 2 * (read(pill, "width") + 4));

    auto files = make("TrayGroupFiles { width: 424 }", true);
    files->setProperty("open", true);
    QCOMPARE(read(files.get(), "unrolled"), 1.0);
    files->setProperty("open", false);
    QCOMPARE(read(files.get(), "unrolled"), 0.0);

    auto row = make(kSummary, true);
    row->setProperty("open", true);
    QCOMPARE(read(row->property("chevron").value<QObject*>(), "angle"), 180.0);

    auto frame = make("TrayFrame { header: TrayHeader {} }", true);
    auto* loader = frame->findChild<QQuickItem*>(QStringLiteral("menuLoader"));
    QVERIFY(QMetaObject::invokeMethod(frame->property("header").value<QObject*>(), "toggleMenu"));
    QCOMPARE(loader->opacity(), 1.0);
    QCOMPARE(loader->property("active").toBool(), true);
    QVERIFY(QMetaObject::invokeMethod(frame.get(), "closeMenu"));
    QCOMPARE(loader->property("active").toBool(), false);
  }
};

QTEST_MAIN(TrayMotionTest)
#include "motion_test.moc"
