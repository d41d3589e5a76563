// The main window at rest, headless: the real root view over a drive the built daemon serves, its
// root drawn as the program draws it, the beat ticked by the test. Once the window has drawn its
// first page and rested, beats whose relist finds the drive as it was draw no frame; a file saved
// between beats is drawn on the next one, so the count is of frames the window would draw.
#include <QQuickWindow>
#include <QtTest>

#include <string>

#include "app/account/testing/qt_loop.h"
#include "app/models/testing/served_save.h"
#include "app/views/main-window/testing/served_window.h"


namespace {

using namespace pelk;
using namespace pelk::app;

bool spinUntil(const std::function<bool()>& holds) { return account::testing::spinUntil(holds); }

// Until the window has drawn no frame for ten waits of the event loop in a row (a frame asked for
// comes within one); false when it never rests within the bound.
bool rests(const int& frames) {
  int quiet = 0, seen = frames;
  QElapsedTimer bound;
  bound.start();
  while (quiet < 10) {
    if (bound.hasExpired(60000)) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QTest::qWait(50);
    quiet = frames == seen ? quiet + 1 : 0;
    seen = frames;
  }
  return true;
}

}  // namespace

class IdleFramesTest : public QObject {
  Q_OBJECT

  views::testing::ServedWindow rig_{PELKOS_DAEMON_PATH};
  int frames_ = 0;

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
    QVERIFY2(rests(frames_), "the window never rested after its first page");
    const int before = frames_;
    for (int i = 0; i < 4; ++i) {
      QVERIFY(beatUntilListed());
      QVERIFY2(rests(frames_), "the window never rested after a beat");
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
