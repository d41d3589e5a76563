// The window's chrome on a real window (a private Xvfb): the lights sit in the 80-point band at x 32,
// 55 and 78, y 33, and the report says so, seated; a resize reports nothing new; full screen reports
// leading 0 with the standard lights and ignores the lights' fading until it ends; the fade runs on
// the test's animation clock, a fade that a later change overtook leaving the lights alone; hovering
// the lights shows their glyphs; and the drag in the band, its double click, the lights and the
// edges reach the window system through a recording WindowMoves.

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <cstdio>
#include <memory>

#include "app/design/render/xvfb.h"
#include "app/design/testing/manual_animation_driver.h"
#include "app/views/main-window/chrome/chrome_lights.h"
#include "app/views/main-window/chrome/testing/recording_window_moves.h"
#include "app/views/main-window/chrome/title_bar.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindow_ChromePlugin)

using pelk::app::views::ChromeLights;
using pelk::app::views::TitleBar;
using pelk::app::views::testing::RecordingWindowMoves;
using pelk::design::testing::ManualAnimationDriver;

namespace {

// The window as the shell lays it: the drag handle behind the bar in the band, the chrome over all.
constexpr char kWindow[] = R"(
import QtQuick
import Pelk.Design
import Pelk.MainWindow.Chrome
Rectangle {
  width: 900; height: 600
  color: Environment.palette.bg
  WindowDragHandle { objectName: "handle"; width: parent.width; height: 80; moves: recordedMoves }
  WindowChrome { objectName: "chrome"; anchors.fill: parent; moves: recordedMoves; lightsHidden: madeHidden }
}
)";

QList<QRectF> standardLights() {
  return {QRectF(32, 33, 14, 14), QRectF(55, 33, 14, 14), QRectF(78, 33, 14, 14)};
}

}  // namespace

class WindowChromeTest : public QObject {
  Q_OBJECT

  RecordingWindowMoves moves_;
  std::unique_ptr<QQuickView> view_;
  ChromeLights* chrome_ = nullptr;

  // Through the visual tree: a Repeater's items are not QObject children of anything here.
  static QQuickItem* findIn(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems()) {
      if (QQuickItem* found = findIn(child, name)) return found;
    }
    return nullptr;
  }
  QQuickItem* find(const char* name) { return findIn(qobject_cast<QQuickItem*>(view_->rootObject()), QLatin1String(name)); }
  QRectF inWindow(const char* name) {
    QQuickItem* item = find(name);
    return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
  }
  bool lightsVisible() { return find("lights")->isVisible(); }
  void settleWindow() { QCoreApplication::processEvents(); }

  void show(bool madeHidden) {
    chrome_ = nullptr;
    view_.reset();
    moves_.clear();
    view_ = std::make_unique<QQuickView>();
    view_->engine()->addImportPath(QStringLiteral("qrc:/qt-project.org/imports"));
    view_->rootContext()->setContextProperty(QStringLiteral("recordedMoves"), &moves_);
    view_->rootContext()->setContextProperty(QStringLiteral("madeHidden"), madeHidden);
    view_->setResizeMode(QQuickView::SizeRootObjectToView);
    auto* component = new QQmlComponent(view_->engine(), view_.get());
    component->setData(kWindow, QUrl(QStringLiteral("qrc:/chrome.qml")));
    QObject* root = component->create();
    QVERIFY2(root, qPrintable(component->errorString()));
    view_->setContent(QUrl(QStringLiteral("qrc:/chrome.qml")), component, root);
    view_->resize(900, 600);
    view_->setPosition(0, 0);
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get(), 60000));
    chrome_ = qobject_cast<ChromeLights*>(find("chrome"));
    QVERIFY(chrome_);
    settleWindow();
  }

 private slots:
  void init() { show(false); }

  void cleanup() {
    chrome_ = nullptr;
    view_.reset();
  }

  void theLightsSitInTheBand() {
    QVERIFY(view_->flags() & Qt::FramelessWindowHint);
    QCOMPARE(inWindow("close"), QRectF(32, 33, 14, 14));
    QCOMPARE(inWindow("minimise"), QRectF(55, 33, 14, 14));
    QCOMPARE(inWindow("zoom"), QRectF(78, 33, 14, 14));
    const TitleBar bar = chrome_->titleBar();
    QVERIFY(bar.seated());
    QCOMPARE(bar.leading(), 92.0);
    QCOMPARE(bar.lights(), standardLights());
    QVERIFY(bar != TitleBar::standard());  // seated, unlike the value a window starts with
    QCOMPARE(chrome_->property("titleBar").value<TitleBar>(), bar);
    // As the window bar reads it.
    QQmlExpression read(view_->rootContext(), chrome_,
                        QStringLiteral("[titleBar.leading, titleBar.seated, titleBar.lights.length, titleBar.lights[2].x,"
                                       " titleBar.lights[2].y, titleBar.lights[2].width]"));
    QCOMPARE(read.evaluate().toList(), (QVariantList{92.0, true, 3, 78.0, 33.0, 14.0}));
    QVERIFY(!read.hasError());
  }

  void aResizeReportsOnlyAChange() {
    QSignalSpy reports(chrome_, &ChromeLights::titleBarChanged);
    const TitleBar before = chrome_->titleBar();
    view_->resize(1100, 760);
    QTRY_COMPARE_WITH_TIMEOUT(view_->rootObject()->width(), 1100.0, 30000);
    settleWindow();
    QCOMPARE(reports.count(), 0);
    QCOMPARE(chrome_->titleBar(), before);
    QCOMPARE(inWindow("zoom"), QRectF(78, 33, 14, 14));
  }

  void fullScreenReportsTheStandardLights() {
    QSignalSpy reports(chrome_, &ChromeLights::titleBarChanged);
    view_->showFullScreen();
    QVERIFY(chrome_->fullScreen());
    QCOMPARE(reports.count(), 1);
    QCOMPARE(chrome_->titleBar().leading(), 0.0);
    QVERIFY(!chrome_->titleBar().seated());
    QCOMPARE(chrome_->titleBar().lights(), standardLights());
    QVERIFY(!lightsVisible());
    view_->resize(1000, 700);
    settleWindow();
    QCOMPARE(reports.count(), 1);

    view_->showNormal();
    QVERIFY(!chrome_->fullScreen());
    QCOMPARE(reports.count(), 2);
    QVERIFY(chrome_->titleBar().seated());
    QCOMPARE(chrome_->titleBar().leading(), 92.0);
    QVERIFY(lightsVisible());
  }

  // In full screen the lights' fading changes nothing; what was asked applies once it ends.
  void fullScreenIgnoresTheFade() {
    ManualAnimationDriver driver;
    view_->showFullScreen();
    chrome_->setLightsHidden(true);
    driver.advanceBy(200);
    QVERIFY(chrome_->lightsShown());
    QCOMPARE(chrome_->lightsOpacity(), 1.0);
    chrome_->setLightsHidden(false);
    chrome_->setLightsHidden(true);
    view_->showNormal();
    QVERIFY(lightsVisible());
    driver.advanceBy(0);  // the fade joins the clock
    driver.advanceBy(90);
    QVERIFY(chrome_->lightsOpacity() < 1);
    driver.advanceBy(90);
    driver.advanceBy(16);
    QVERIFY(!chrome_->lightsShown());
    QVERIFY(!lightsVisible());
  }

  // Each step sets lightsHidden (or runs the clock); after the last the lights are as expected.
  void fades_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<qreal>("opacity");
    QTest::newRow("out, half way") << QStringList{"out", "90"} << true << -1.0;
    QTest::newRow("out, done") << QStringList{"out", "180", "16"} << false << 0.0;
    QTest::newRow("out then in within the fade") << QStringList{"out", "90", "in", "180", "16"} << true << 1.0;
    QTest::newRow("out then in at once") << QStringList{"out", "in", "200"} << true << 1.0;
    QTest::newRow("in after out, half way") << QStringList{"out", "200", "in", "90"} << true << -1.0;
    QTest::newRow("out, in, out again") << QStringList{"out", "60", "in", "60", "out", "180", "16"} << false << 0.0;
    QTest::newRow("in while shown") << QStringList{"in", "200"} << true << 1.0;
  }

  void fades() {
    QFETCH(QStringList, steps);
    QFETCH(bool, shown);
    QFETCH(qreal, opacity);
    ManualAnimationDriver driver;
    for (const QString& step : steps) {
      if (step == QLatin1String("out")) {
        chrome_->setLightsHidden(true);
        driver.advanceBy(0);  // the fade joins the clock
      } else if (step == QLatin1String("in")) {
        chrome_->setLightsHidden(false);
        driver.advanceBy(0);
      } else {
        driver.advanceBy(step.toInt());
      }
    }
    QCOMPARE(chrome_->lightsShown(), shown);
    QCOMPARE(lightsVisible(), shown);
    if (opacity >= 0) {
      QCOMPARE(chrome_->lightsOpacity(), opacity);
    } else {
      QVERIFY2(chrome_->lightsOpacity() > 0 && chrome_->lightsOpacity() < 1, qPrintable(QString::number(chrome_->lightsOpacity())));
    }
    QCOMPARE(find("lights")->opacity(), chrome_->lightsOpacity());
  }

  void lightsMadeHiddenStartOut() {
    show(true);
    QVERIFY(!chrome_->lightsShown());
    QCOMPARE(chrome_->lightsOpacity(), 0.0);
    QVERIFY(!lightsVisible());
    ManualAnimationDriver driver;
    chrome_->setLightsHidden(false);
    driver.advanceBy(0);
    QVERIFY(lightsVisible());
    driver.advanceBy(200);
    QCOMPARE(chrome_->lightsOpacity(), 1.0);
  }

  void stillLightsGoOutAtOnce() {
    chrome_->setStill(true);
    chrome_->setLightsHidden(true);
    QVERIFY(!chrome_->lightsShown());
    chrome_->setLightsHidden(false);
    QVERIFY(chrome_->lightsShown());
    QCOMPARE(chrome_->lightsOpacity(), 1.0);
  }

  void hoveringTheLightsShowsTheirGlyphs() {
    auto glyphs = [this] {
      int shown = 0;
      for (const char* light : {"close", "minimise", "zoom"}) {
        if (find(light)->property("contentItem").value<QQuickItem*>()->isVisible()) ++shown;
      }
      return shown;
    };
    QTest::mouseMove(view_.get(), QPoint(400, 300));
    QTRY_COMPARE_WITH_TIMEOUT(glyphs(), 0, 30000);
    QTest::mouseMove(view_.get(), QPoint(60, 40));
    QTRY_COMPARE_WITH_TIMEOUT(glyphs(), 3, 30000);
    QTest::mouseMove(view_.get(), QPoint(400, 300));
    QTRY_COMPARE_WITH_TIMEOUT(glyphs(), 0, 30000);
  }

  void theBandMovesAndMaximises() {
    QTest::mousePress(view_.get(), Qt::LeftButton, {}, QPoint(400, 40));
    QTest::mouseMove(view_.get(), QPoint(401, 40));  // within the drag distance
    QCOMPARE(moves_.calls(), QStringList());
    QTest::mouseMove(view_.get(), QPoint(440, 44));
    QCOMPARE(moves_.calls(), QStringList{"move"});
    QTest::mouseMove(view_.get(), QPoint(480, 44));
    QTest::mouseRelease(view_.get(), Qt::LeftButton, {}, QPoint(480, 44));
    QCOMPARE(moves_.calls(), QStringList{"move"});

    moves_.clear();
    QTest::mouseClick(view_.get(), Qt::LeftButton, {}, QPoint(300, 40));
    QCOMPARE(moves_.calls(), QStringList());
    QTest::mouseDClick(view_.get(), Qt::LeftButton, {}, QPoint(600, 40));
    QCOMPARE(moves_.calls(), QStringList{"toggleMaximised"});
  }

  void theLightsActOnTheWindow_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("call");
    QTest::newRow("close") << QPoint(39, 40) << "close";
    QTest::newRow("minimise") << QPoint(62, 40) << "minimise";
    QTest::newRow("zoom") << QPoint(85, 40) << "toggleMaximised";
  }

  void theLightsActOnTheWindow() {
    QFETCH(QPoint, at);
    QFETCH(QString, call);
    QTest::mouseClick(view_.get(), Qt::LeftButton, {}, at);
    QCOMPARE(moves_.calls(), QStringList{call});
  }

  void theEdgesResize_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("call");
    QTest::newRow("left") << QPoint(2, 300) << "resize(left)";
    QTest::newRow("right") << QPoint(897, 300) << "resize(right)";
    QTest::newRow("top, over the band") << QPoint(450, 3) << "resize(top)";
    QTest::newRow("bottom") << QPoint(450, 595) << "resize(bottom)";
    QTest::newRow("top left") << QPoint(1, 1) << "resize(left|top)";
    QTest::newRow("bottom right") << QPoint(899, 599) << "resize(right|bottom)";
    QTest::newRow("just inside the left") << QPoint(6, 300) << "";
    QTest::newRow("the middle") << QPoint(450, 300) << "";
  }

  void theEdgesResize() {
    QFETCH(QPoint, at);
    QFETCH(QString, call);
    QTest::mousePress(view_.get(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view_.get(), Qt::LeftButton, {}, at);
    QCOMPARE(moves_.calls(), call.isEmpty() ? QStringList() : QStringList{call});
  }

  void aMaximisedWindowHasNoEdges() {
    view_->showMaximized();
    QVERIFY(chrome_->maximised());
    QTest::mousePress(view_.get(), Qt::LeftButton, {}, QPoint(2, 300));
    QTest::mouseRelease(view_.get(), Qt::LeftButton, {}, QPoint(2, 300));
    QCOMPARE(moves_.calls(), QStringList());
  }
};

int main(int argc, char** argv) {
  std::string why;
  auto server = pelk::design::Xvfb::startForQt(1280, 1024, 1, &why);
  // The threaded render loop installs an animation driver of its own, which would keep the test's
  // clock out; the loop on the GUI thread leaves the animations to it.
  qputenv("QSG_RENDER_LOOP", "basic");
  if (!server) {
    std::fprintf(stderr, "window_chrome_test: %s\n", why.c_str());
    return 1;
  }
  QGuiApplication app(argc, argv);
  WindowChromeTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "window_chrome_test.moc"
