// A live meter's sheen on a real window (Xvfb, GL): the band is moved once per frame the window
// draws, by the frame animation, not by a timer of its own: over a run of frames the animation's
// frame counter advances with the frames swapped, and the band has moved. The animations' clock
// steps once for each frame swapped, as a display's vertical blank steps it: Xvfb has none, and
// the toolkit's own clock then ticks every 16 ms of the system timer, however long a frame took,
// so on a busy machine the counts parted (51 animation frames for 40 drawn).

#include <QAnimationDriver>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include "app/design/render/xvfb.h"
#include "app/design/testing/live_view.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)

// The animations' clock, stepped by hand: 16 ms at each step.
class SteppedAnimationDriver final : public QAnimationDriver {
 public:
  qint64 elapsed() const override { return elapsed_; }
  void step() {
    elapsed_ += 16;
    advance();
  }

 private:
  qint64 elapsed_ = 0;
};

class MeterFramesTest : public QObject {
  Q_OBJECT

 private slots:
  void theSheenMovesOncePerFrame() {
    QString why;
    const auto view = pelk::design::testing::showQml(
        "Item { width: 200; height: 40\n"
        "  MeterBar { objectName: 'bar'; x: 20; y: 18; barWidth: 160; fraction: 0.75; live: true } }",
        200, 40, &why);
    QVERIFY2(view, qPrintable(why));
    auto* bar = view->rootObject()->findChild<QQuickItem*>(QStringLiteral("bar"));
    QVERIFY(bar);

    // Each frame swapped steps the animations once; a frame comes only when something asked for
    // one, so the frames keep coming only while the sheen asks for them.
    SteppedAnimationDriver clock;
    clock.install();
    QObject::connect(view.get(), &QQuickWindow::frameSwapped, &clock, [&clock] { clock.step(); }, Qt::QueuedConnection);
    QSignalSpy swapped(view.get(), &QQuickWindow::frameSwapped);
    // A few frames to settle the window in, then the run that counts.
    while (swapped.count() < 5) QVERIFY(swapped.wait(30000));
    const int framesBefore = bar->property("frames").toInt();
    const int swapsBefore = int(swapped.count());
    const double placeBefore = bar->property("sheenX").toDouble();
    while (swapped.count() < swapsBefore + 40) QVERIFY(swapped.wait(30000));
    const int frames = bar->property("frames").toInt() - framesBefore;
    const int swaps = int(swapped.count()) - swapsBefore;
    // The two counts are read at slightly different moments of a frame.
    QVERIFY2(std::abs(frames - swaps) <= 2, qPrintable(QStringLiteral("%1 animation frames for %2 drawn").arg(frames).arg(swaps)));
    QVERIFY(bar->property("sheenX").toDouble() != placeBefore);
  }
};

int main(int argc, char** argv) {
  std::string why;
  auto server = pelk::design::Xvfb::startForQt(640, 480, 1, &why);
  if (!server) {
    std::fprintf(stderr, "meter_frames_test: %s\n", why.c_str());
    return 1;
  }
  // The basic loop draws on the GUI thread and installs no animation clock of its own, so the
  // test's stepped one drives the animations and each frameSwapped comes on the thread that steps it.
  qputenv("QSG_RENDER_LOOP", "basic");
  QGuiApplication app(argc, argv);
  MeterFramesTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "meter_frames_test.moc"
