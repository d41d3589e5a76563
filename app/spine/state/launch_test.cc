// The launch's pieces: the drive list's ticks on a test clock, the routing of notice clicks by
// their keys, the reopen of a second start, and the launch sequence's starts and watches.

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <sys/stat.h>

#include <QtTest>
#include <fstream>
#include <future>

#include "app/spine/mounting/testing/manual_clock.h"
#include "app/spine/state/app_state.h"
#include "app/spine/state/drive_list_task.h"
#include "app/spine/state/main_window_scene.h"
#include "app/spine/state/notice_responses.h"
#include "app/spine/state/testing/test_pieces.h"
#include "platform/desktop/testing/log_capture.h"
#include "platform/paths.h"
#include "testing/temp_dir.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_AppPlugin)

using pelk::mounting::testing::ManualClock;
using pelk::mounting::testing::spinUntil;
using pelk::spine::DriveListTask;
using pelk::spine::NoticeResponses;
using pelk::testing::TempDir;

namespace {

// The seconds after the first refresh at which the list was refreshed again.
struct Refreshes {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::vector<int64_t> at;  // milliseconds on the clock
  int64_t first = -1;
  std::vector<int64_t> seconds() const {
    std::vector<int64_t> out;
    for (int64_t ms : at) out.push_back((ms - first) / 1000);
    return out;
  }
};

// What the routed responses did, in order.
struct Responded {
  std::vector<std::string> calls;
  NoticeResponses responses(bool withWindow, bool baobab) {
    NoticeResponses r;
    r.home = "/home/ana";
    r.pendingMac = [this] { calls.push_back("showAccount+1"); };
    if (withWindow) r.openMainWindow = [this] { calls.push_back("open main window"); };
    r.activate = [this] { calls.push_back("activate"); };
    r.run = [this](std::vector<std::string> argv) {
      std::string line = "run";
      for (const auto& a : argv) line += " " + a;
      calls.push_back(line);
    };
    r.installed = [baobab](const std::string& program) { return baobab && program == "baobab"; };
    return r;
  }
};

}  // namespace

class LaunchTest : public QObject {
  Q_OBJECT

  // Runs the task with the drives shown or not for `seconds` after its first refresh.
  static Refreshes tick(bool shown, int seconds) {
    Refreshes r;
    std::promise<void> handed;
    bool handDownStarted = false;
    DriveListTask task({[&] {
                          handDownStarted = true;
                          return handed.get_future();
                        },
                        [shown] { return shown; },
                        [&r] {
                          if (r.first < 0)
                            r.first = r.clock->nowMs();
                          else
                            r.at.push_back(r.clock->nowMs());
                        }},
                       r.clock);
    task.start();
    task.start();  // once only
    // Nothing is refreshed before the hand-down has ended, however long it takes.
    r.clock->advance(30000);
    QCoreApplication::processEvents();
    if (!handDownStarted || r.first >= 0 || r.clock->sleeping() != 0) r.first = -2;
    handed.set_value();
    if (!spinUntil([&] { return r.first >= 0 || r.first == -2; }) || r.first == -2) return r;
    for (int s = 0; s < seconds; ++s) r.clock->advance(1000);
    task.cancel();
    return r;
  }

 private slots:
  void initTestCase() { pelk::desktop::setDebugLines(true); }

  void aHiddenListIsRefreshedEveryFifthSecondAShownOneEverySecond() {
    const Refreshes hidden = tick(false, 16);
    QVERIFY(hidden.first >= 0);
    QCOMPARE(hidden.seconds(), (std::vector<int64_t>{5, 10, 15}));
    const Refreshes shown = tick(true, 6);
    QVERIFY(shown.first >= 0);
    QCOMPARE(shown.seconds(), (std::vector<int64_t>{1, 2, 3, 4, 5, 6}));
  }

  // A daemon the program restarted gets the keys again, and only then is the list refreshed, once,
  // outside the ticks.
  void aRestartedDaemonGetsTheKeysBeforeTheListIsRefreshed() {
    auto clock = std::make_shared<ManualClock>();
    std::vector<std::promise<void>> handed;
    handed.reserve(2);
    int refreshes = 0;
    DriveListTask task({[&] {
                          handed.emplace_back();
                          return handed.back().get_future();
                        },
                        [] { return false; },
                        [&] { ++refreshes; }},
                       clock);
    task.start();
    handed[0].set_value();
    QVERIFY(spinUntil([&] { return refreshes == 1; }));
    const int64_t restartedAt = clock->nowMs();
    task.daemonRestarted();
    QCOMPARE(handed.size(), size_t(2));
    QCoreApplication::processEvents();
    QCOMPARE(refreshes, 1);
    handed[1].set_value();
    QVERIFY(spinUntil([&] { return refreshes == 2; }));
    QCOMPARE(clock->nowMs(), restartedAt);
    task.cancel();
  }

  // The drives come on screen and go: every second while shown, the fifth ticks otherwise.
  void showingTheDrivesChangesThePaceAtTheNextTick() {
    auto clock = std::make_shared<ManualClock>();
    bool shown = false;
    std::vector<int64_t> at;
    int64_t start = -1;
    DriveListTask task({[] {
                          std::promise<void> p;
                          p.set_value();
                          return p.get_future();
                        },
                        [&] { return shown; },
                        [&] {
                          if (start < 0) start = clock->nowMs();
                          at.push_back((clock->nowMs() - start) / 1000);
                        }},
                       clock);
    task.start();
    QVERIFY(spinUntil([&] { return start >= 0; }));
    clock->advance(2000);
    shown = true;
    clock->advance(3000);
    shown = false;
    clock->advance(6000);
    QCOMPARE(at, (std::vector<int64_t>{0, 3, 4, 5, 10}));
    task.cancel();
    clock->advance(10000);
    QCOMPARE(at.size(), size_t(5));
  }

  void noticeClicksAreRoutedByTheirKeys() {
    struct Case {
      const char* name;
      QVariantMap info;
      bool window;
      bool baobab;
      std::vector<std::string> calls;
    };
    const QString drive = QStringLiteral("01hq3v9zk4m8x2c6d0r5t7w9ya");
    const std::string opened = "run xdg-open " + pelk::platform::mount_root() + "/01hq3v9zk4m8x2c6d0r5t7w9ya";
    const std::vector<Case> cases = {
        {"none", {{"com.omberlux.pelkos.other", 1}}, true, true, {}},
        {"a waiting computer", {{"com.omberlux.pelkos.pendingMac", "dev-7"}}, true, true,
         {"showAccount+1", "open main window", "activate"}},
        {"a waiting computer before the window has shown", {{"com.omberlux.pelkos.pendingMac", "dev-7"}}, false, true,
         {"showAccount+1", "activate"}},
        {"a conflict", {{"com.omberlux.pelkos.conflictDriveID", drive}}, true, true,
         {opened}},
        {"a conflict whose id is not text", {{"com.omberlux.pelkos.conflictDriveID", 42}}, true, true, {}},
        {"a conflict whose id leaves the mount root", {{"com.omberlux.pelkos.conflictDriveID", "../../etc"}}, true,
         true, {}},
        {"disk room with the analyser", {{"com.omberlux.pelkos.diskRoom", 0}}, true, true, {"run baobab /home/ana"}},
        {"disk room without it", {{"com.omberlux.pelkos.diskRoom", 0}}, true, false, {"run xdg-open /home/ana"}},
        {"all three, in order",
         {{"com.omberlux.pelkos.diskRoom", 0},
          {"com.omberlux.pelkos.conflictDriveID", drive},
          {"com.omberlux.pelkos.pendingMac", "dev-7"}},
         true,
         true,
         {"showAccount+1", "open main window", "activate", opened, "run baobab /home/ana"}},
    };
    for (const Case& c : cases) {
      Responded r;
      pelk::spine::routeNoticeResponse(c.info, r.responses(c.window, c.baobab));
      QVERIFY2(r.calls == c.calls, c.name);
    }
    // Two clicks on a waiting computer's notice ask for the account view twice.
    Responded twice;
    const NoticeResponses responses = twice.responses(true, true);
    pelk::spine::routeNoticeResponse({{"com.omberlux.pelkos.pendingMac", "dev-7"}}, responses);
    pelk::spine::routeNoticeResponse({{"com.omberlux.pelkos.pendingMac", "dev-7"}}, responses);
    QCOMPARE(std::count(twice.calls.begin(), twice.calls.end(), "showAccount+1"), 2);
  }

  // The desktop's programs are found in the folders given and started with the exact arguments:
  // the analyser when it is there, else the file manager on the home folder.
  void theLiveResponsesStartTheProgramsTheyFind() {
    TempDir bin("notice-bin");
    auto tool = [&](const char* name) {
      const std::string path =
          bin.write(name, std::string("#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.args\"\n"));
      QCOMPARE(::chmod(path.c_str(), 0755), 0);
    };
    tool("xdg-open");
    auto argsOf = [&](const char* name) {
      std::ifstream in(bin.join(std::string(name) + ".args"));
      std::string text;
      std::getline(in, text);
      return text;
    };
    NoticeResponses live = NoticeResponses::live("/home/ana", "/nowhere:" + bin.path());
    pelk::spine::routeNoticeResponse({{"com.omberlux.pelkos.diskRoom", 0}}, live);
    QTRY_COMPARE_WITH_TIMEOUT(argsOf("xdg-open"), std::string("/home/ana|"), 60000);
    tool("baobab");
    pelk::spine::routeNoticeResponse({{"com.omberlux.pelkos.diskRoom", 0},
                                      {"com.omberlux.pelkos.conflictDriveID", "01hq3v9zk4m8x2c6d0r5t7w9ya"}},
                                     live);
    QTRY_COMPARE_WITH_TIMEOUT(argsOf("baobab"), std::string("/home/ana|"), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(argsOf("xdg-open"), pelk::platform::mount_root() + "/01hq3v9zk4m8x2c6d0r5t7w9ya|", 60000);
  }

  // Before the main window has shown a reopen shows nothing; after it has, a reopen opens it
  // again once closed, and only brings it forward while open.
  void aReopenOpensTheMainWindowOnlyOnceItHasShown() {
    TempDir home("launch-home");
    pelk::spine::AppState state(pelk::spine::testing::testPieces(home.path()));
    QQmlEngine engine;
    pelk::spine::MainWindowScene scene(engine, state);
    QVERIFY(state.reopen());
    QVERIFY(!scene.window());
    scene.openMainFromTray();
    QVERIFY2(scene.window(), qPrintable(scene.failure()));
    QQuickWindow* first = scene.window();
    QVERIFY(state.reopen());
    QCOMPARE(scene.window(), first);
    first->close();
    QTRY_VERIFY(!scene.window());
    QVERIFY(state.reopen());
    QVERIFY(scene.window() && scene.window()->isVisible());
  }

  // The launch starts each model once, in the order of the sequence, and the drive list after
  // the hand-down; the notice clicks reach the window only through the state.
  void theLaunchStartsTheModelsInOrder() {
    TempDir home("launch-home");
    auto approver = std::make_shared<pelk::spine::testing::ApproverLines>();
    auto pieces = pelk::spine::testing::testPieces(home.path(), approver);
    std::vector<std::string> order;
    auto clock = std::make_shared<ManualClock>();
    pieces.clock = clock;
    std::promise<void> handed;
    pieces.handDown = [&](const pelk::app::DaemonClient*) {
      order.push_back("hand down");
      return handed.get_future();
    };
    auto model = [](pelk::spine::AppState&) { return std::make_unique<QObject>(); };
    pieces.transfers = pieces.finder = pieces.trash = pieces.account = model;
    auto start = [&](const char* name) { return [&order, name](QObject&) { order.push_back(name); }; };
    pieces.transfersStart = start("transfers");
    pieces.accountStart = start("account");
    pieces.trashStart = start("trash");
    pieces.finderRefresh = start("finder");
    pelk::spine::AppState state(std::move(pieces));
    state.finishLaunching();
    state.finishLaunching();  // once only
    QCOMPARE(order, (std::vector<std::string>{"hand down", "transfers", "account", "trash", "finder"}));
    QVERIFY(state.drives()->note() != "Not connected");  // not refreshed before the hand-down ended
    handed.set_value();
    QVERIFY(spinUntil([&] { return state.driveListTask()->ticks() == 1; }));
    QCOMPARE(state.drives()->note(), std::string("Not connected"));
    // A click reaches the account model's target and the window the scene set after the launch.
    int asked = 0;
    int opened = 0;
    state.noticeResponses().pendingMac = [&] { ++asked; };
    emit state.desktopNotices()->activated({{"com.omberlux.pelkos.pendingMac", "dev-7"}});
    state.openMainWindow = [&] { ++opened; };
    emit state.desktopNotices()->activated({{"com.omberlux.pelkos.pendingMac", "dev-7"}});
    QCOMPARE(asked, 2);
    QCOMPARE(opened, 1);
    QCOMPARE(approver->taken().size(), size_t(1));
    QVERIFY(approver->taken().front().starts_with("eject approval registered"));
    state.terminating();
    QCOMPARE(approver->taken().back(), std::string("eject approval unregistered"));
  }
};

QTEST_MAIN(LaunchTest)
#include "launch_test.moc"
