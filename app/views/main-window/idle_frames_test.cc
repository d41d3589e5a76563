// The main window at rest, headless: the real root view over a drive the built daemon serves, its
// root drawn as the program draws it, the beat ticked by the test and its animations on the test's
// clock. Once the window has drawn its first page and rested, beats whose relist finds the drive as
// it was draw no frame; a file saved between beats is drawn on the next one, so the count is of
// frames the window would draw.
#include <QAbstractEventDispatcher>
#include <QQuickWindow>
#include <QtTest>

#include <string>

#include "app/account/testing/qt_loop.h"
#include "app/design/testing/manual_animation_driver.h"
#include "app/models/testing/served_save.h"
#include "app/views/main-window/testing/served_window.h"


namespace {

using namespace pelk;
using namespace pelk::app;

bool spinUntil(const std::function<bool()>& holds) { return account::testing::spinUntil(holds); }

// Until nothing is left to draw: every animation moved on the test's clock to its end, and no
// frame asked for (the offscreen platform asks for one with a timer on the window); false when
// that never comes within the bound.
bool rests(design::testing::ManualAnimationDriver& animations, QWindow& window) {
  return spinUntil([&] {
    // What was posted so far (a queued change, a deferred deletion) is taken before looking.
    QCoreApplication::sendPostedEvents();
    if (animations.isRunning()) animations.advanceBy(16);
    return !animations.isRunning() && QAbstractEventDispatcher::instance()->registeredTimers(&window).isEmpty();
  });
}

}  // namespace

class IdleFramesTest : public QObject {
  Q_OBJECT

  // Before the window, which it outlives.
  design::testing::ManualAnimationDriver animations_;
  views::testing::ServedWindow rig_{PELKOS_DAEMON_PATH};
  int frames_ = 0;

  bool rests() { return ::rests(animations_, *rig_.window); }

  bool save(const std::string& name) {
    std::string why;
    return models::testing::saveThroughDaemon(*rig_.drive, rig_.served.stage_dir() + "/staged", name, "lines", why) != 0;
  }
  // One beat, until its relist has ended.
  bool beatUntilListed() {
    const uint64_t before = rig_.view->browser().generation();
    rig_.beat->tick();
    return rig_.view->browser().generation() == before + 1 && spinUntil([&] { return rig_.listed(); });
  }

 private slots:
  void initTestCase() {
    const std::string started = rig_.start();
    QVERIFY2(started.empty(), (started + rig_.served.log()).c_str());
    for (const char* name : {"notes.txt", "plan.pdf", "call sheet.pdf"}) QVERIFY(save(name));
    // Listed before the window opens, as the program's view lists while the window is closed.
    rig_.view->appeared();
    QVERIFY2(spinUntil([&] { return rig_.listed() && rig_.view->browser().page().items.size() == 3; }),
             rig_.served.log().c_str());
    const std::string opened = rig_.open();
    QVERIFY2(opened.empty(), opened.c_str());
    connect(rig_.window.get(), &QQuickWindow::frameSwapped, this, [this] { ++frames_; });
    QVERIFY(QTest::qWaitForWindowExposed(rig_.window.get()));
  }

  void beatsThatFindNothingNewDrawNothing() {
    QVERIFY(spinUntil([&] { return frames_ > 0; }));
    QVERIFY2(rests(), "the window never rested after its first page");
    const int before = frames_;
    for (int i = 0; i < 4; ++i) {
      QVERIFY(beatUntilListed());
      QVERIFY2(rests(), "the window never rested after a beat");
    }
    QCOMPARE(frames_ - before, 0);

    // A change is still drawn on the next beat.
    QVERIFY(save("more.txt"));
    QVERIFY(beatUntilListed());
    QCOMPARE(rig_.view->browser().page().items.size(), size_t(4));
    QVERIFY(spinUntil([&] { return frames_ > before; }));
  }

  void cleanupTestCase() { rig_.close(); }
};

QTEST_MAIN(IdleFramesTest)
#include "idle_frames_test.moc"
#include "app/views/main-window/testing/window_plugins.h"
