// The application's state: the order its members are built in, a start without a group container,
// and the eject's links to the approver and the agents' service manager.

#include <sys/stat.h>
#include <unistd.h>

#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <QWindow>
#include <fstream>
#include <vector>

#include "app/spine/daemon/daemon_client.h"
#include "app/spine/state/app_state.h"
#include "app/spine/state/main_window_scene.h"
#include "app/spine/state/testing/test_pieces.h"
#include "platform/desktop/testing/log_capture.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_AppPlugin)

using pelk::desktop::testing::LogCapture;
using pelk::spine::AppState;
using pelk::spine::AppStatePieces;
using pelk::testing::TempDir;

namespace {

const std::string kVolume = "/Volumes/pelk/01hq3v9zk4m8x2c6d0r5t7w9ya";

// The debug lines of the state's steps, "built …" or "no shared client…", in order.
std::vector<std::string> steps(const LogCapture& log) {
  std::vector<std::string> out;
  for (const auto& line : log.lines()) {
    const auto at = line.find("debug: ");
    if (line.find("pelkDrive[host]") == 0 && at != std::string::npos) out.push_back(line.substr(at + 7));
  }
  return out;
}

// Keeps a weak pointer to each object a window's view hands it.
class Tracker : public QObject {
  Q_OBJECT

 public:
  Q_INVOKABLE void keep(QObject* made) { kept.emplace_back(made); }
  std::vector<QPointer<QObject>> kept;
};

}  // namespace

class StateTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { pelk::desktop::setDebugLines(true); }

  void buildsItsMembersInOrder() {
    TempDir home("state-home");
    LogCapture log;
    pelk::app::DaemonClient client(home.join("pelkos.sock"), 1.0);
    AppStatePieces pieces = pelk::spine::testing::testPieces(home.path());
    pieces.sharedClient = [&] { return &client; };
    int configWrites = 0;
    pieces.writeConfig = [&](const pelk::spine::DaemonAgent::Report&) { ++configWrites; };
    std::vector<std::string> seen;
    auto model = [&](const char* name) {
      return [&, name](AppState& state) {
        // What came before in the order is there, and what comes after is not yet.
        seen.push_back(std::string(name) + (state.agent() && state.drives() ? " after the drive list" : " too early") +
                       (state.sharedClient() == &client ? " with the client" : " without it") +
                       (state.safeguards() ? " but after the safeguards" : ""));
        return std::make_unique<QObject>();
      };
    };
    pieces.transfers = model("transfers");
    pieces.finder = model("finder");
    pieces.trash = model("trash");
    pieces.account = model("account");
    // A kept model finds the safeguards it mounts through.
    void* keptSafeguards = nullptr;
    pieces.kept = {{"palette", [&](AppState& state) {
                      keptSafeguards = state.safeguards();
                      return std::make_shared<int>(0);
                    }}};
    AppState state(std::move(pieces));

    QCOMPARE(steps(log), (std::vector<std::string>{"built agent", "built drives", "built shared client",
                                                   "built transfers", "built finder", "built trash", "built account",
                                                   "built safeguards", "built palette", "built eject", "built network"}));
    QVERIFY(keptSafeguards && keptSafeguards == state.safeguards());
    for (const auto& s : seen) QVERIFY2(s.ends_with("after the drive list with the client"), s.c_str());
    QCOMPARE(seen.size(), size_t(4));
    QVERIFY(state.transfers() && state.finder() && state.trash() && state.account());
    QCOMPARE(state.agent()->status(), std::string("Connecting\u2026"));
    QCOMPARE(state.agent()->detail(), std::string("not asked yet"));
    QVERIFY(!state.mainWindowRequested());
    QVERIFY(!state.openMainWindow);
    QCOMPARE(configWrites, 0);  // nothing runs until the launch ends
    state.finishLaunching();
    QCOMPARE(configWrites, 1);
  }

  // The container is a file, not a folder of ours: the shared client is absent, the models are
  // built without it and the launch's end still runs.
  void withoutAGroupContainerNothingFails() {
    TempDir home("state-home");
    home.write(".local/share/pelkDrive/group", "not a folder");
    LogCapture log;
    const auto places = pelk::desktop::AppPlaces::forHome(home.path());
    AppStatePieces pieces = AppStatePieces::live(places, home.join("no-copy"));
    bool configWritten = false;
    pieces.writeConfig = [&](const pelk::spine::DaemonAgent::Report&) { configWritten = true; };
    std::optional<const pelk::app::DaemonClient*> given;
    pieces.transfers = [&](AppState& state) {
      given = state.sharedClient();
      return std::make_unique<QObject>();
    };
    AppState state(std::move(pieces));
    QVERIFY(state.sharedClient() == nullptr);
    QVERIFY(given && *given == nullptr);
    QVERIFY(state.transfers());
    QCOMPARE(log.matching("no shared client: the group container is unavailable").size(), size_t(1));
    QVERIFY(log.matching("built shared client").empty());

    state.finishLaunching();
    QVERIFY(!configWritten);
    QCOMPARE(state.agent()->status(), std::string("Not connected"));
    QCOMPARE(state.agent()->detail(), std::string("com.omberlux.pelkos.daemon: agent plist not found in bundle; "
                                                  "com.omberlux.pelkos.smb: agent plist not found in bundle"));
    QCOMPARE(log.matching("eject approval registered").size(), size_t(1));
    state.drives()->refresh();
    QCOMPARE(state.drives()->note(), std::string("Not connected"));
    state.terminating();
    QCOMPARE(log.matching("eject approval unregistered").size(), size_t(1));
  }

  // Once the main window has shown, the state can open it again on the person's behalf.
  void theFirstShowLeavesAWayToOpenTheWindowAgain() {
    TempDir home("state-home");
    AppState state(pelk::spine::testing::testPieces(home.path()));
    QQmlEngine engine;
    pelk::spine::MainWindowScene scene(engine, state);
    QVERIFY(!state.openMainWindow);
    scene.openMainFromDelegate();
    QVERIFY2(scene.window(), qPrintable(scene.failure()));
    QVERIFY(scene.window()->isVisible());
    QVERIFY(state.mainWindowRequested());
    QVERIFY(state.openMainWindow);
    scene.window()->close();
    QTRY_VERIFY(!scene.window());
    state.openMainWindow();
    QVERIFY(scene.window() && scene.window()->isVisible());
  }

  // A closed window leaves nothing of its view behind, not even what the JavaScript heap owns (which
  // nothing collects while no window runs), and opened again its view is made afresh.
  void aClosedWindowGivesBackWhatItsViewMade() {
    TempDir home("state-home");
    AppState state(pelk::spine::testing::testPieces(home.path()));
    QQmlEngine engine;
    Tracker tracker;
    // Each wait is a few turns of the event loop (deferred deletions, a collection); the bound only
    // stops a hang, so a slow, loaded run still passes.
    constexpr int kHandOff = 60000;
    pelk::spine::MainWindowScene scene(engine, state, QUrl::fromLocalFile(PELK_STATE_VIEWS "/made_object.qml"),
                                       {{QStringLiteral("tracker"), QVariant::fromValue<QObject*>(&tracker)}});
    scene.openMainFromDelegate();
    QVERIFY2(scene.window(), qPrintable(scene.failure()));
    QTRY_COMPARE_WITH_TIMEOUT(tracker.kept.size(), size_t(1), kHandOff);
    QVERIFY(tracker.kept[0]);
    const QPointer<QQuickWindow> first = scene.window();
    scene.window()->close();
    QTRY_VERIFY_WITH_TIMEOUT(!first, kHandOff);
    QTRY_VERIFY_WITH_TIMEOUT(!tracker.kept[0], kHandOff);
    QTRY_COMPARE_WITH_TIMEOUT(scene.timesGivenBack(), 1, kHandOff);

    scene.openMainFromDelegate();
    QVERIFY2(scene.window(), qPrintable(scene.failure()));
    QTRY_COMPARE_WITH_TIMEOUT(tracker.kept.size(), size_t(2), kHandOff);
    QVERIFY(tracker.kept[1]);
    QVERIFY(scene.window()->isVisible());
  }

  // Ctrl+, in a window of the application asks the program's settings ask first, then opens and
  // activates the main window; another chord asks nothing.
  void theSettingsCommandAsksForTheSettingsPlaceThenOpensTheWindow() {
    TempDir home("state-home");
    AppState state(pelk::spine::testing::testPieces(home.path()));
    QQmlEngine engine;
    pelk::spine::MainWindowScene scene(engine, state);
    std::vector<bool> windowOpenWhenAsked;
    scene.setSettingsAsk([&] { windowOpenWhenAsked.push_back(scene.window() != nullptr); });
    QWindow other;
    other.show();
    QTest::keyClick(&other, Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(windowOpenWhenAsked.empty());
    QVERIFY(!scene.window());
    QTest::keyClick(&other, Qt::Key_Comma, Qt::ControlModifier);
    QCOMPARE(windowOpenWhenAsked, std::vector<bool>{false});
    QVERIFY2(scene.window(), qPrintable(scene.failure()));
    QVERIFY(scene.window()->isVisible());
    QVERIFY(state.mainWindowRequested());
    // The open window takes the command too.
    QTest::keyClick(scene.window(), Qt::Key_Comma, Qt::ControlModifier);
    QCOMPARE(windowOpenWhenAsked, (std::vector<bool>{false, true}));
  }

  void unmountsAskTheApproverAndTheSmbServerRestartsThroughItsManager() {
    TempDir home("state-home");
    auto lines = std::make_shared<pelk::spine::testing::ApproverLines>();
    AppStatePieces pieces = pelk::spine::testing::testPieces(home.path(), lines);
    pelk::mounting::EjectDissenter dissenter(pieces.eject);
    // A service manager that keeps its arguments.
    const std::string tool = home.write("manager", "#!/bin/sh\necho \"$@\" >> \"$0.args\"\n");
    QCOMPARE(::chmod(tool.c_str(), 0755), 0);
    pelk::mounting::MountServices mount(pieces.places);
    pelk::mounting::EjectDissenter* current = nullptr;
    pelk::spine::wireEject(mount, [&] { return current; }, pelk::spine::AgentManager{tool, {}, home.path()});

    mount.approveUnmount(kVolume);  // no approver yet: nothing happens
    current = &dissenter;
    mount.approveUnmount(kVolume);  // not registered: nothing either
    QVERIFY(lines->taken().empty());
    dissenter.registerApproval();
    mount.approveUnmount(kVolume);
    const auto taken = lines->taken();
    QCOMPARE(taken.size(), size_t(3));
    QCOMPARE(taken[1], "marked " + kVolume);
    QCOMPARE(taken[2], kVolume + ": nothing staged and no commit in flight; approving the eject");

    const pelk::mounting::AdapterRestart restart = mount.restartAdapter(::getuid());
    QCOMPARE(restart.status, 0);
    std::ifstream args(tool + ".args");
    std::string line;
    std::getline(args, line);
    QCOMPARE(line, std::string("restart pelkos-smb.service"));
  }
};

QTEST_MAIN(StateTest)
#include "state_test.moc"
