// The live settings service's start and its device state: the values before anything answered,
// the network path from injected reports and from a namespace's real routes, the login unit
// through the agents' supervisor, notices with and without a notification server, the order of a
// refresh, and reports and answers that arrive after the service went.
#include "app/services/settings/live/live_settings_service.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <future>
#include <vector>

#include "app/spine/agents/testing/supervisor_pid.h"
#include "app/account/testing/qt_loop.h"
#include "platform/desktop/network_path_watcher.h"
#include "platform/desktop/process_run.h"
#include "platform/desktop/testing/notice_server.h"
#include "platform/desktop/testing/secret_service_bus.h"
#include "testing/child_program.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace pelk::app::views {
namespace {

using Time = std::chrono::system_clock::time_point;

// Each case calls this before it builds a service, because answers and timers reach the GUI thread
// through Qt's event loop.
QCoreApplication& app() { return account::testing::guiApp(); }

// Turns the event loop until the condition holds. The result says whether it did, so callers must
// check it: answers posted from workers arrive only while the loop turns.
bool until(const std::function<bool()>& done) { return account::testing::spinUntil(done); }

// Both answers are held back by promises, so the starting values can be checked without a race.
// The futures block whoever reads them until the promises are set below, after construction on
// this same thread; a service that read them while starting on this thread would hang here.
TEST(LiveSettingsService, StartsOnlineOffAndUnreadUntilTheAnswersCome) {
  app();
  std::promise<spine::HandleStatus> login;
  std::promise<bool> notices;
  // Shared because the lambda is stored in a std::function, which needs a copyable callable, and a
  // plain future can't be copied.
  auto loginAnswer = login.get_future().share();
  auto noticesAnswer = notices.get_future().share();
  LiveSettingsPieces p;
  p.loginStatus = [loginAnswer] { return loginAnswer.get(); };
  p.notificationsAllowed = [noticesAnswer] { return noticesAnswer.get(); };
  const LocalDisks::Listing listed{{DiskChoice{"this device", 10, true, true, 100, "/"}}, std::nullopt, true};
  std::vector<std::optional<std::string>> roots;
  p.cacheRoot = [] { return std::optional<std::string>("/home/me/.cache/pelk"); };
  p.disks = [&](const std::optional<std::string>& root) {
    roots.push_back(root);
    return listed;
  };
  {
    LiveSettingsService s(std::move(p));
    EXPECT_TRUE(s.online());
    EXPECT_FALSE(s.offlineSince());
    EXPECT_EQ(s.login(), LoginState::off);
    // Empty means not read yet, which is distinct from the false that arrives further down. Login
    // has no such third state and simply starts off.
    EXPECT_FALSE(s.notificationsAllowed().has_value());
    // The disks are read at once, for the cache's root.
    EXPECT_EQ(s.disks(), listed);
    EXPECT_EQ(roots, (std::vector<std::optional<std::string>>{"/home/me/.cache/pelk"}));
    EXPECT_FALSE(s.takeOverAction);
    login.set_value(spine::HandleStatus::enabled);
    notices.set_value(false);
    // Waits for both, since the two answers may come in either order. The login answer is enabled
    // because off is already the starting value and would prove nothing.
    EXPECT_TRUE(until([&] { return s.login() == LoginState::on && s.notificationsAllowed().has_value(); }));
    EXPECT_EQ(s.notificationsAllowed(), std::optional<bool>(false));
  }
}

TEST(LiveSettingsService, OfflineSinceIsTheStartOfTheLatestOfflineSpell) {
  app();
  const Time t0 = std::chrono::system_clock::from_time_t(1767225600);
  // Report i comes at minute i.
  const struct {
    const char* name;
    std::vector<bool> reports;
    bool online;
    // The minute at which the reported offline spell began, or empty if there was none. It
    // outlives the spell: down at 0 and up at 2 leaves the service online with since still 0.
    std::optional<int> since;
    // How often changed() fires. A report that repeats the current state doesn't count: down, up,
    // up, down, down changes at minutes 0, 1 and 3, so 3 signals from five reports, and since is
    // 3.
    int changes;
  } cases[] = {
      {"the first report is down", {false}, false, 0, 1},
      {"down, down, up keeps the first down", {false, false, true}, true, 0, 2},
      {"up only: never offline, and nothing changed", {true, true}, true, std::nullopt, 0},
      {"a second spell marks its own start", {false, true, true, false, false}, false, 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::function<void(bool)> report;
    Time now = t0;
    LiveSettingsPieces p;
    // Keeps the callback that the service hands to its watcher, so the case itself can play the
    // network.
    p.watchPath = [&](std::function<void(bool)> r) { report = std::move(r); };
    p.now = [&] { return now; };
    LiveSettingsService s(std::move(p));
    int changes = 0;
    QObject::connect(&s, &LiveSettingsService::changed, [&] { ++changes; });
    // Calling an empty std::function throws, so stop here if the service never asked for the path.
    ASSERT_TRUE(report);
    for (size_t i = 0; i < c.reports.size(); ++i) {
      // The clock moves before the report, because the service takes the start of a spell from it
      // when the report comes. The checks below run without turning the loop, so a report must
      // take effect within its call.
      now = t0 + std::chrono::minutes(i);
      report(c.reports[i]);
    }
    EXPECT_EQ(s.online(), c.online);
    // Fatal, because the next check dereferences the service's optional whenever the case expects
    // a time.
    ASSERT_EQ(s.offlineSince().has_value(), c.since.has_value());
    if (c.since) {
      EXPECT_EQ(*s.offlineSince(), t0 + std::chrono::minutes(*c.since));
    }
    EXPECT_EQ(changes, c.changes);
  }
}

TEST(LiveSettingsService, RefreshStartsEachStepInOrder) {
  app();
  std::vector<std::string> steps;
  LiveSettingsPieces p;
  // Each stub only records its name, so the vector shows both the order and that no step ran
  // twice.
  p.refreshCache = [&] { steps.push_back("cache"); };
  p.refreshDrives = [&] { steps.push_back("drives"); };
  p.refreshDevices = [&] { steps.push_back("devices"); };
  p.refreshFinder = [&] { steps.push_back("finder"); };
  p.disks = [&](const std::optional<std::string>&) {
    steps.push_back("disks");
    return LocalDisks::Listing{};
  };
  p.refreshStores = [&] { steps.push_back("stores"); };
  LiveSettingsService s(std::move(p));
  // The start reads the device state alone.
  EXPECT_EQ(steps, std::vector<std::string>{"disks"});
  // Drops the read made at the start, so what follows is the refresh alone.
  steps.clear();
  s.refresh();
  EXPECT_EQ(steps, (std::vector<std::string>{"cache", "drives", "devices", "finder", "disks", "stores"}));
}

TEST(LiveSettingsService, NothingAnswersIntoAServiceThatWent) {
  app();
  std::function<void(bool)> report;
  LiveSettingsPieces p;
  // The callback is kept past the service's life, as a watcher that outlives it would do.
  p.watchPath = [&](std::function<void(bool)> r) { report = std::move(r); };
  // Answered at once: the service goes before the answer's post is run.
  p.loginStatus = [] { return spine::HandleStatus::enabled; };
  p.notificationsAllowed = [] { return true; };
  // On the heap, so that it can be deleted while its answers may still be on their way and before
  // the loop has turned.
  auto* s = new LiveSettingsService(std::move(p));
  delete s;
  // A late report must find the service gone and do nothing.
  report(false);
  // Gives answers posted to the deleted service their chance to run.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  SUCCEED();  // the sanitizer says whether anything touched the service
}

// The login unit as the agents' supervisor holds it: enabled, disabled, and with no unit at all.
TEST(LiveSettingsService, TheLoginUnitEnabledDisabledOrMissing) {
  app();
  pelk::testing::TempDir runtime("live-rt");
  pelk::testing::TempDir units("live-units");
  // The supervisor's client and server read it; set before the supervisor first starts.
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  // The units directory belongs to this case, so registering and unregistering below works on the
  // unit written here.
  const spine::AgentManager manager{PELK_SUPERVISOR_PROGRAM, {}, units.path()};
  // Builds a new service for each reading, since the login state is read when a service starts.
  auto loginNow = [&](const spine::AgentManager& m) {
    LiveSettingsPieces p;
    p.loginStatus = LiveSettingsPieces::loginUnder(m);
    LiveSettingsService s(std::move(p));
    // Off is also the value before any answer, so waiting for the state itself would succeed at
    // once in three of the four readings. A changed signal is awaited instead.
    int answers = 0;
    QObject::connect(&s, &LiveSettingsService::changed, [&] { ++answers; });
    EXPECT_TRUE(until([&] { return answers > 0; }));
    return s.login();
  };
  // The Install section is what lets the unit be enabled: enabling links it under the target named
  // there.
  units.write("pelkDrive.service",
              "[Service]\nExecStart=/bin/sleep 1000\n[Install]\nWantedBy=graphical-session.target\n");
  EXPECT_EQ(loginNow(manager), LoginState::off);  // there, not enabled
  // Fatal, as the reading after it means nothing if the unit wasn't registered.
  ASSERT_EQ(spine::registerAgent(manager, LiveSettingsService::kLoginUnit).status, 0);
  EXPECT_EQ(loginNow(manager), LoginState::on);
  ASSERT_EQ(spine::unregisterAgent(manager, LiveSettingsService::kLoginUnit).status, 0);
  EXPECT_EQ(loginNow(manager), LoginState::off);
  // With no unit file to find, the answer is off, the same as for a unit that is present but not
  // enabled.
  pelk::testing::TempDir empty("live-none");
  EXPECT_EQ(loginNow(spine::AgentManager{PELK_SUPERVISOR_PROGRAM, {}, empty.path()}), LoginState::off);
  // The check on the pid matters: kill with 0 signals the caller's own process group, and with -1
  // every process it may signal.
  if (pid_t pid = spine::testing::supervisorPid(runtime.path()); pid > 0) ::kill(pid, SIGTERM);
}

TEST(LiveSettingsService, NoticesAreAllowedWhereANotificationServerAnswers) {
  app();
  // Two private buses, one with a notification server and one without, so the result doesn't
  // depend on the desktop the test runs on.
  desktop::testing::NoticeServer server;
  ASSERT_FALSE(server.busAddress().empty()) << server.why();
  desktop::testing::SecretServiceBus bare(false);
  ASSERT_FALSE(bare.address().empty()) << bare.why();
  const struct {
    const char* name;
    std::string address;
    bool allowed;
  } cases[] = {{"with a server", server.busAddress(), true}, {"without one", bare.address(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's name doubles as the connection's name, which the disconnect at the end of the
    // loop uses, so the names must differ.
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(c.address), c.name);
    ASSERT_TRUE(bus.isConnected());
    LiveSettingsPieces p;
    p.notificationsAllowed = LiveSettingsPieces::noticesOn(bus);
    {
      LiveSettingsService s(std::move(p));
      // Waits for any answer, not for the expected one, so a wrong answer fails on the next line
      // with its value and not as a timeout.
      EXPECT_TRUE(until([&] { return s.notificationsAllowed().has_value(); }));
      EXPECT_EQ(s.notificationsAllowed(), std::optional<bool>(c.allowed));
    }
    // Comes after the inner block, so the service is gone before its connection is closed.
    QDBusConnection::disconnectFromBus(c.name);
  }
}

// The shell splits the arguments, so pass plain literals. With exec the status is that of ip
// itself. A failed ASSERT leaves only this helper; the calling case records the failure and goes
// on.
void ip(const std::string& arguments) {
  desktop::ProcessOutcome got = desktop::runProcess("/bin/sh", {"-c", "exec /usr/sbin/ip " + arguments});
  ASSERT_EQ(got.status, 0) << "ip " << arguments << ": " << got.text;
}

// Runs only in a child that a case below starts: it moves into a network namespace of its own,
// so the machine's routes are never touched.
TEST(LiveSettingsInNamespace, DISABLED_ARealDefaultRouteTakenAwayAndBack) {
  // Must come before the application and the watcher: unshare moves only the calling thread, and
  // threads started later inherit its namespace while earlier ones would stay behind.
  ASSERT_EQ(::unshare(CLONE_NEWNET), 0) << "a network namespace needs CAP_SYS_ADMIN";
  ip("link set lo up");
  // A veth pair gives a link with a carrier and no hardware; both ends must be up for that.
  ip("link add pv0 type veth peer name pv1");
  ip("addr add 10.77.0.1/24 dev pv0");
  ip("link set pv1 up");
  ip("link set pv0 up");
  ip("route add default via 10.77.0.2 dev pv0 onlink");
  app();
  // Declared before the service, so it outlives it.
  desktop::NetworkPathWatcher watcher;
  LiveSettingsPieces p;
  p.watchPath = LiveSettingsPieces::pathFrom(&watcher);
  LiveSettingsService s(std::move(p));
  int changes = 0;
  QObject::connect(&s, &LiveSettingsService::changed, [&] { ++changes; });
  // Taking the link down makes the kernel drop the routes through it, which is why the default
  // route is added again after the link returns.
  ip("link set pv0 down");
  ASSERT_TRUE(until([&] { return !s.online(); }));
  ASSERT_TRUE(s.offlineSince());
  // Copied while offline, to show below that coming back online leaves it untouched.
  const Time since = *s.offlineSince();
  EXPECT_LE(since, std::chrono::system_clock::now());
  ip("link set pv0 up");
  ip("route add default via 10.77.0.2 dev pv0 onlink");
  ASSERT_TRUE(until([&] { return s.online(); }));
  ASSERT_TRUE(s.offlineSince());
  EXPECT_EQ(*s.offlineSince(), since);
  // One change for the loss and one for the return; the path being up at the start counts as none.
  EXPECT_EQ(changes, 2);
}

TEST(LiveSettingsService, FollowsARealDefaultRouteInANamespaceOfItsOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "a network namespace of its own needs root";
  // The child process does the unsharing, so this process and the cases after it keep their own
  // network.
  EXPECT_EQ(pelk::testing::run_disabled_case("LiveSettingsInNamespace.DISABLED_ARealDefaultRouteTakenAwayAndBack"), 0);
}

}  // namespace
}  // namespace pelk::app::views
