// The wall scroll over real Flickables in a window, headless: it reads the offset from the content's
// top, hides the islands as the folder scrolls, asks the screen reader seam, keeps the last offset
// while disabled, steers the folder (at once and on the test's animation clock) without the islands
// reacting, hands the wheel over plain items to the folder, leaves a wheel over another Flickable to
// that one, and lets go of everything when detached.

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>

#include "app/design/motion.h"
#include "app/design/testing/manual_animation_driver.h"
#include "app/design/tokens/tokens.h"
#include "app/views/main-window/chrome/wall_scroll.h"

using pelk::app::views::WallScroll;
using pelk::design::testing::ManualAnimationDriver;

namespace {

// The rail at the left, the folder beside it, the inspector at the right, and a list with a header
// whose content starts above 0.
constexpr char kWindow[] = R"(
import QtQuick
Item {
  width: 900; height: 600
  Rectangle { objectName: "rail"; x: 16; y: 96; width: 72; height: 400; color: "grey"
    Rectangle { objectName: "railRow"; x: 8; y: 8; width: 56; height: 40 } }
  Flickable { objectName: "folder"; x: 104; width: 460; height: 600; contentWidth: 460; contentHeight: 8000
    Rectangle { width: 460; height: 8000; color: "white" } }
  Flickable { objectName: "inspector"; x: 580; width: 320; height: 600; contentWidth: 320; contentHeight: 3000
    Rectangle { width: 320; height: 3000; color: "white" } }
  ListView { objectName: "list"; x: 104; y: 600; width: 460; height: 200; model: 100
    header: Rectangle { width: 460; height: 100 }
    delegate: Rectangle { width: 460; height: 40 } }
}
)";

}  // namespace

class WallScrollTest : public QObject {
  Q_OBJECT

  QQmlEngine engine_;
  std::unique_ptr<QQuickWindow> window_;
  QQuickItem* root_ = nullptr;

  QQuickItem* item(const char* name) { return root_->findChild<QQuickItem*>(QLatin1String(name)); }
  static qreal contentY(QQuickItem* f) { return f->property("contentY").toReal(); }
  static void scrollTo(QQuickItem* f, qreal y) { f->setProperty("contentY", y); }

  // A mouse wheel turned one notch down over `at` (window coordinates).
  void wheelAt(QPointF at) {
    QWheelEvent wheel(at, window_->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Seconds apart, so no wheel counts as part of the one before.
    wheelTime_ += 5000;
    wheel.setTimestamp(wheelTime_);
    QCoreApplication::sendEvent(window_.get(), &wheel);
  }
  quint64 wheelTime_ = 0;

  // The folder and inspector at their tops, the wheel's flick run out on `driver`.
  static void settle(ManualAnimationDriver& driver) {
    for (int i = 0; i < 100; ++i) driver.advanceBy(16);
  }

 private slots:
  void init() {
    window_ = std::make_unique<QQuickWindow>();
    window_->resize(900, 800);
    QQmlComponent component(&engine_);
    component.setData(kWindow, QUrl(QStringLiteral("qrc:/wall.qml")));
    root_ = qobject_cast<QQuickItem*>(component.create());
    QVERIFY2(root_, qPrintable(component.errorString()));
    root_->setParentItem(window_->contentItem());
    root_->setParent(window_.get());
  }

  void cleanup() {
    window_.reset();
    root_ = nullptr;
  }

  void attachesOnlyFlickables() {
    WallScroll wall;
    QVERIFY(!wall.attach(item("rail")));
    QVERIFY(!wall.attach(nullptr));
    QVERIFY(wall.attach(item("folder")));
    QVERIFY(wall.attach(item("list")));
    QVERIFY(wall.attach(item("list")));
  }

  // The offset is measured from the content's top: the list's header puts it at -100 in contentY.
  void readsTheOffsetFromTheContentsTop() {
    auto* list = item("list");
    QCOMPARE(list->property("originY").toReal(), -100.0);
    WallScroll wall;
    wall.setEnabled(true);
    wall.attach(list);
    QCOMPARE(wall.lastY(), 0.0);
    scrollTo(list, -20);  // 80 from the top: still the top zone
    QCOMPARE(wall.lastY(), 80.0);
    QVERIFY(!wall.hidden());
    scrollTo(list, 29);  // 129: 49 past
    QVERIFY(wall.hidden());
  }

  void hidesAsTheFolderScrollsAndShowsAtTheTop() {
    auto* folder = item("folder");
    WallScroll wall;
    wall.setEnabled(true);
    QSignalSpy changes(&wall, &WallScroll::hiddenChanged);
    wall.attach(folder);
    for (int y = 10; y <= 120; y += 10) scrollTo(folder, y);
    QVERIFY(!wall.hidden());
    scrollTo(folder, 130);
    QVERIFY(wall.hidden());
    QCOMPARE(wall.travel(), 0.0);
    for (int y = 140; y <= 600; y += 10) scrollTo(folder, y);
    QCOMPARE(changes.count(), 1);  // written once, when it changed
    scrollTo(folder, 40);
    QVERIFY(!wall.hidden());
    QCOMPARE(changes.count(), 2);
  }

  void aScreenReaderKeepsTheIslands() {
    auto* folder = item("folder");
    WallScroll wall;
    int asked = 0;
    wall.setScreenReaderRunning([&asked] {
      ++asked;
      return true;
    });
    wall.setEnabled(true);
    wall.attach(folder);
    for (int y = 10; y <= 600; y += 10) scrollTo(folder, y);
    QVERIFY(!wall.hidden());
    QVERIFY(asked > 0);
  }

  void disabledKeepsTheLastOffset() {
    auto* folder = item("folder");
    WallScroll wall;
    wall.attach(folder);
    for (int y = 10; y <= 300; y += 10) scrollTo(folder, y);
    QCOMPARE(wall.lastY(), 300.0);
    QVERIFY(!wall.hidden());
    wall.setEnabled(true);
    scrollTo(folder, 340);  // 40 since enabling
    QVERIFY(!wall.hidden());
    scrollTo(folder, 349);
    QVERIFY(wall.hidden());
  }

  void steers_data() {
    QTest::addColumn<bool>("animated");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<qreal>("anchor");
    QTest::addColumn<qreal>("from");
    QTest::addColumn<qreal>("to");
    QTest::addColumn<bool>("hiddenBefore");
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    const qreal inf = std::numeric_limits<qreal>::infinity();
    QTest::newRow("1.25 at 400 anchored at 80") << false << 1.25 << 80.0 << 400.0 << 480.0 << false;
    QTest::newRow("1.25 at 400 anchored at 80, animated") << true << 1.25 << 80.0 << 400.0 << 480.0 << false;
    QTest::newRow("0.5 up from 400, hidden stays") << false << 0.5 << 80.0 << 400.0 << 240.0 << true;
    QTest::newRow("0.5 up from 400, animated, hidden stays") << true << 0.5 << 80.0 << 400.0 << 240.0 << true;
    QTest::newRow("1.0005 is too close to 1") << false << 1.0005 << 80.0 << 400.0 << 400.0 << false;
    QTest::newRow("0.9995 is too close to 1") << false << 0.9995 << 80.0 << 400.0 << 400.0 << false;
    QTest::newRow("1.0011 moves") << false << 1.0011 << 0.0 << 1000.0 << 1001.1 << false;
    QTest::newRow("at the anchor") << false << 1.25 << 400.0 << 400.0 << 400.0 << false;
    QTest::newRow("above the anchor") << true << 1.25 << 500.0 << 400.0 << 400.0 << false;
    QTest::newRow("not a number") << false << nan << 80.0 << 400.0 << 400.0 << false;
    QTest::newRow("infinite") << false << inf << 80.0 << 400.0 << 400.0 << false;
    QTest::newRow("zero") << false << 0.0 << 80.0 << 400.0 << 400.0 << false;
    QTest::newRow("negative") << false << -1.0 << 80.0 << 400.0 << 400.0 << false;
  }

  void steers() {
    QFETCH(bool, animated);
    QFETCH(qreal, ratio);
    QFETCH(qreal, anchor);
    QFETCH(qreal, from);
    QFETCH(qreal, to);
    QFETCH(bool, hiddenBefore);
    ManualAnimationDriver driver;
    auto* folder = item("folder");
    WallScroll wall;
    wall.attach(folder);
    scrollTo(folder, from);
    wall.setHidden(hiddenBefore);
    wall.setEnabled(true);
    QSignalSpy changes(&wall, &WallScroll::hiddenChanged);

    wall.steer(animated, ratio, anchor);
    if (animated && to != from) {
      QCOMPARE(contentY(folder), from);
      driver.advanceBy(0);  // the move joins the clock
      QCOMPARE(contentY(folder), from);
      driver.advanceBy(90);
      const auto* quick = pelk::design::findMotion("settle");
      QVERIFY(quick);
      const qreal midway = from + (to - from) * pelk::design::bezierY(*quick, 0.5);
      QVERIFY2(std::abs(contentY(folder) - midway) < 0.5,
               qPrintable(QStringLiteral("%1 midway, not %2").arg(contentY(folder)).arg(midway)));
      driver.advanceBy(90);
      driver.advanceBy(16);
    }
    QVERIFY2(std::abs(contentY(folder) - to) < 1e-6, qPrintable(QString::number(contentY(folder))));
    QCOMPARE(wall.lastY(), contentY(folder));
    QCOMPARE(wall.hidden(), hiddenBefore);
    QCOMPARE(changes.count(), 0);
    // The steer's own move does not count later either: 10 more is 10 of travel.
    scrollTo(folder, contentY(folder) + 10);
    QCOMPARE(wall.hidden(), hiddenBefore);
  }

  void theWheelOverPlainItemsScrollsTheFolder_data() {
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<bool>("folderMoves");
    QTest::addColumn<bool>("inspectorMoves");
    QTest::newRow("the rail") << QPointF(50, 300) << true << false;
    QTest::newRow("a row of the rail") << QPointF(40, 120) << true << false;
    QTest::newRow("the bare window") << QPointF(60, 40) << true << false;
    QTest::newRow("the folder itself") << QPointF(300, 300) << true << false;
    QTest::newRow("the inspector") << QPointF(700, 300) << false << true;
  }

  void theWheelOverPlainItemsScrollsTheFolder() {
    QFETCH(QPointF, at);
    QFETCH(bool, folderMoves);
    QFETCH(bool, inspectorMoves);
    ManualAnimationDriver driver;
    auto* folder = item("folder");
    auto* inspector = item("inspector");
    WallScroll wall;
    wall.attach(folder);
    wheelAt(at);
    settle(driver);
    QCOMPARE(contentY(folder) > 0, folderMoves);
    QCOMPARE(contentY(inspector) > 0, inspectorMoves);
  }

  // Once handed over, the folder moves as far as one wheel notch moves it when it lands on it.
  void theWheelIsHandedOverOnce() {
    ManualAnimationDriver driver;
    auto* folder = item("folder");
    WallScroll wall;
    wall.attach(folder);
    wall.attach(folder);  // the same one again changes nothing
    wheelAt(QPointF(300, 300));
    settle(driver);
    const qreal onTheFolder = contentY(folder);
    QVERIFY(onTheFolder > 0);
    scrollTo(folder, 0);
    wheelAt(QPointF(50, 300));
    settle(driver);
    QCOMPARE(contentY(folder), onTheFolder);
  }

  void detachLetsGo() {
    ManualAnimationDriver driver;
    auto* folder = item("folder");
    WallScroll wall;
    wall.setEnabled(true);
    wall.attach(folder);
    wall.detach();
    wheelAt(QPointF(50, 300));
    settle(driver);
    QCOMPARE(contentY(folder), 0.0);
    scrollTo(folder, 600);
    QCOMPARE(wall.lastY(), 0.0);
    QVERIFY(!wall.hidden());
    wall.steer(false, 1.25, 80);
    QCOMPARE(contentY(folder), 600.0);
  }

  // Watching another Flickable lets go of the first one.
  void attachingAnotherLetsGoOfTheFirst() {
    ManualAnimationDriver driver;
    auto* folder = item("folder");
    auto* inspector = item("inspector");
    WallScroll wall;
    wall.setEnabled(true);
    wall.attach(folder);
    wall.attach(inspector);
    scrollTo(folder, 600);
    QVERIFY(!wall.hidden());
    wheelAt(QPointF(50, 300));
    settle(driver);
    QCOMPARE(contentY(folder), 600.0);
    QVERIFY(contentY(inspector) > 0);
    QCOMPARE(wall.lastY(), contentY(inspector));
  }

  // A folder that goes away mid-steer leaves the model watching nothing.
  void aFolderThatGoesAwayIsLetGo() {
    ManualAnimationDriver driver;
    auto* folder = item("folder");
    WallScroll wall;
    wall.attach(folder);
    scrollTo(folder, 400);
    wall.steer(true, 1.25, 80);
    driver.advanceBy(50);
    delete folder;
    driver.advanceBy(200);
    wheelAt(QPointF(50, 300));
    wall.steer(false, 1.25, 80);
    // It watches the next one as it would have at first.
    auto* inspector = item("inspector");
    QVERIFY(wall.attach(inspector));
    scrollTo(inspector, 200);
    QCOMPARE(wall.lastY(), 200.0);
  }
};

QTEST_MAIN(WallScrollTest)
#include "wall_scroll_test.moc"
