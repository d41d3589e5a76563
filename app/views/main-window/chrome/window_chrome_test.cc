// The window's chrome on a real window (a private Xvfb): with all three buttons on the left the
// lights sit in the 80-point band at x 32, 55 and 78, y 33, and the report says so, seated; a resize
// reports nothing new; full screen reports leading 0 with the standard lights and ignores the lights'
// fading until it ends; the fade runs on the test's animation clock, a fade that a later change
// overtook leaving the lights alone. The desktop's button layout decides which buttons show, on which
// side and in which order, and what the report leaves room for on each side; the buttons on the
// right follow the window's right edge; the pointer over a button gives it its hover look; and the
// drag in the band, its double click, the buttons and the edges reach the window system through a
// recording WindowMoves.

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
  WindowChrome {
    objectName: "chrome"; anchors.fill: parent; moves: recordedMoves; lightsHidden: madeHidden
    buttonLayout: madeLayout
  }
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

  void show(bool madeHidden, const QString& layout = QStringLiteral("close,minimize,maximize:")) {
    chrome_ = nullptr;
    view_.reset();
    moves_.clear();
    view_ = std::make_unique<QQuickView>();
    view_->engine()->addImportPath(QStringLiteral("qrc:/qt-project.org/imports"));
    view_->rootContext()->setContextProperty(QStringLiteral("recordedMoves"), &moves_);
    view_->rootContext()->setContextProperty(QStringLiteral("madeHidden"), madeHidden);
    view_->rootContext()->setContextProperty(QStringLiteral("madeLayout"), layout);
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
    QCOMPARE(inWindow("maximise"), QRectF(78, 33, 14, 14));
    const TitleBar bar = chrome_->titleBar();
    QVERIFY(bar.seated());
    QCOMPARE(bar.leading(), 92.0);
    QCOMPARE(bar.trailing(), 0.0);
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
    QCOMPARE(inWindow("maximise"), QRectF(78, 33, 14, 14));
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

  // Under the pointer a button's well deepens and its glyph takes the full ink; the others stay.
  void theButtonUnderThePointerLooksSo() {
    auto looks = [this] {
      QStringList hovered;
      for (const char* button : {"close", "minimise", "maximise"}) {
        if (find(button)->property("hoverLook").toBool()) hovered << QLatin1String(button);
      }
      return hovered;
    };
    QTest::mouseMove(view_.get(), QPoint(400, 300));
    QTRY_COMPARE_WITH_TIMEOUT(looks(), QStringList(), 30000);
    QTest::mouseMove(view_.get(), QPoint(62, 40));
    QTRY_COMPARE_WITH_TIMEOUT(looks(), QStringList{"minimise"}, 30000);
    QQuickItem* glyph = findIn(find("minimise"), QStringLiteral("glyph"));
    QQuickItem* restingGlyph = findIn(find("close"), QStringLiteral("glyph"));
    QVERIFY(glyph && restingGlyph);
    QVERIFY(glyph->property("color") != restingGlyph->property("color"));
    QTest::mouseMove(view_.get(), QPoint(400, 300));
    QTRY_COMPARE_WITH_TIMEOUT(looks(), QStringList(), 30000);
  }

  // Which buttons show for a layout, left to right, their frames in the 900-wide window, and what
  // the report leaves room for on each side.
  void theLayoutPlacesTheButtons_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QList<QRectF>>("frames");
    QTest::addColumn<qreal>("leading");
    QTest::addColumn<qreal>("trailing");
    const QRectF l0(32, 33, 14, 14), l1(55, 33, 14, 14), l2(78, 33, 14, 14);
    const QRectF r0(808, 33, 14, 14), r1(831, 33, 14, 14), r2(854, 33, 14, 14);
    QTest::newRow("the desktop's own: close alone on the right")
        << "appmenu:close" << QStringList{"close"} << QList<QRectF>{r2} << 0.0 << 46.0;
    QTest::newRow("all on the right")
        << ":minimize,maximize,close" << QStringList{"minimise", "maximise", "close"} << QList<QRectF>{r0, r1, r2}
        << 0.0 << 92.0;
    QTest::newRow("all on the left, another order")
        << "close,maximize,minimize:" << QStringList{"close", "maximise", "minimise"} << QList<QRectF>{l0, l1, l2}
        << 92.0 << 0.0;
    QTest::newRow("split") << "close:minimize,maximize" << QStringList{"close", "minimise", "maximise"}
                           << QList<QRectF>{l0, r1, r2} << 46.0 << 69.0;
    QTest::newRow("unknown names pass over") << "icon,menu:spacer,maximize" << QStringList{"maximise"}
                                             << QList<QRectF>{r2} << 0.0 << 46.0;
    QTest::newRow("none") << "" << QStringList() << QList<QRectF>() << 0.0 << 0.0;
  }

  void theLayoutPlacesTheButtons() {
    QFETCH(QString, layout);
    QFETCH(QStringList, buttons);
    QFETCH(QList<QRectF>, frames);
    QFETCH(qreal, leading);
    QFETCH(qreal, trailing);
    show(false, layout);
    QCOMPARE(chrome_->buttons(), buttons);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
      QCOMPARE(inWindow(qPrintable(buttons[i])), frames[i]);
    }
    const TitleBar bar = chrome_->titleBar();
    QVERIFY(bar.seated());
    QCOMPARE(bar.lights(), frames);
    QCOMPARE(bar.leading(), leading);
    QCOMPARE(bar.trailing(), trailing);
    QQmlExpression read(view_->rootContext(), chrome_, QStringLiteral("titleBar.trailing"));
    QCOMPARE(read.evaluate().toReal(), trailing);
  }

  // The buttons on the right keep to the right edge as the window widens, and the report follows.
  void theButtonsOnTheRightFollowTheEdge() {
    show(false, QStringLiteral("appmenu:minimize,close"));
    QSignalSpy reports(chrome_, &ChromeLights::titleBarChanged);
    view_->resize(1100, 760);
    QTRY_COMPARE_WITH_TIMEOUT(view_->rootObject()->width(), 1100.0, 30000);
    settleWindow();
    QVERIFY(reports.count() >= 1);
    QCOMPARE(inWindow("close"), QRectF(1054, 33, 14, 14));
    QCOMPARE(inWindow("minimise"), QRectF(1031, 33, 14, 14));
    QCOMPARE(chrome_->titleBar().lights(), (QList<QRectF>{QRectF(1031, 33, 14, 14), QRectF(1054, 33, 14, 14)}));
    QCOMPARE(chrome_->titleBar().trailing(), 69.0);
  }

  // A change of the setting while the window is open moves the buttons and reports at once.
  void aChangedLayoutMovesTheButtons() {
    QSignalSpy reports(chrome_, &ChromeLights::titleBarChanged);
    chrome_->setButtonLayout(QStringLiteral("appmenu:close"));
    QCOMPARE(reports.count(), 1);
    QCOMPARE(chrome_->buttons(), QStringList{"close"});
    QTRY_VERIFY_WITH_TIMEOUT(find("minimise") == nullptr, 30000);
    QCOMPARE(inWindow("close"), QRectF(854, 33, 14, 14));
    QCOMPARE(chrome_->titleBar().leading(), 0.0);
    QCOMPARE(chrome_->titleBar().trailing(), 46.0);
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

  void theButtonsActOnTheWindow_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("call");
    QTest::newRow("close on the left") << "close,minimize,maximize:" << QPoint(39, 40) << "close";
    QTest::newRow("minimise on the left") << "close,minimize,maximize:" << QPoint(62, 40) << "minimise";
    QTest::newRow("maximise on the left") << "close,minimize,maximize:" << QPoint(85, 40) << "toggleMaximised";
    QTest::newRow("close on the right") << "appmenu:close" << QPoint(861, 40) << "close";
    QTest::newRow("minimise on the right") << ":minimize,maximize,close" << QPoint(815, 40) << "minimise";
    QTest::newRow("maximise on the right") << ":minimize,maximize,close" << QPoint(838, 40) << "toggleMaximised";
    // Where the left's close would be, the desktop's layout has none: the band's own click.
    QTest::newRow("no button there") << "appmenu:close" << QPoint(39, 40) << "";
  }

  void theButtonsActOnTheWindow() {
    QFETCH(QString, layout);
    QFETCH(QPoint, at);
    QFETCH(QString, call);
    show(false, layout);
    QTest::mouseClick(view_.get(), Qt::LeftButton, {}, at);
    QCOMPARE(moves_.calls(), call.isEmpty() ? QStringList() : QStringList{call});
  }

  // A maximised window's maximise button restores it, and says so.
  void aMaximisedWindowsButtonRestores() {
    view_->showMaximized();
    QVERIFY(chrome_->maximised());
    QQuickItem* maximise = find("maximise");
    QCOMPARE(findIn(maximise, QStringLiteral("glyph"))->property("name").toString(), QStringLiteral("window.restore"));
    view_->showNormal();
    QVERIFY(!chrome_->maximised());
    QCOMPARE(findIn(maximise, QStringLiteral("glyph"))->property("name").toString(), QStringLiteral("window.maximize"));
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
