/*
 * Drives start-up from end to end without real sleeps or sockets. The fixture supplies a temporary
 * home, a clock that advances when slept on and a listener that records what it is asked to bind;
 * each test then shapes the arguments, settings and files on disk. Checks fall on three things:
 * the values prepare and run return, the binding record, and the exact log lines counted from
 * captured stderr. Wording is therefore part of what is tested, and changing a message in the
 * start-up code means changing it here.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/serve/bench/bench_controls.h"
#include "daemon/service/serve/startup/daemon_main.h"
#include "daemon/service/serve/startup/discovery.h"
#include "daemon/service/serve/startup/options.h"
#include "daemon/service/serve/startup/run.h"
#include "platform/agent_exit.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::service {
namespace {

// A clock that moves only when start-up sleeps on it.
struct SleptClock {
  // Starts away from zero, so code that mistakes a time for a span shows up; tests subtract 1000
  // to get elapsed seconds.
  int64_t now = 1000;
  std::vector<int64_t> slept;
  // Both functions hold a pointer to this object, so it must outlive the StartClock and must not
  // be moved while one is in use.
  StartClock clock() {
    return StartClock{[this] { return now; }, [this](int64_t s) {
                        slept.push_back(s);
                        now += s;
                      }};
  }
};

// Every Launch made here shares the fixture's clock and binding record, so a test that runs
// start-up twice has to clear or allow for what the first run left in them.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log is pointed at paths under this test's temporary home before anything can write to
    // it.
    configure_log({places.support(), places.daemon_log(), false, [] { return int64_t{1700000000}; }});
  }
  Launch launch(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) {
    args.insert(args.begin(), "pelkos-daemon");
    // The values are matched to Launch's members by position, so a member inserted there shifts
    // them. The executable is empty and no opener is given: drives stay pending unless a test sets
    // one.
    Launch l{std::move(args), env::Settings::from_pairs(std::move(env)), places, home.path(), "", clock.clock(), {}, {}, {}};
    l.listen = [this](const std::string& path, const std::shared_ptr<wire::ConnectionHandler>& handler,
                      size_t position) -> Result<BoundSocket, StartError> {
      // Each entry reads "path @position name", with the name looked up through the handler, so it
      // also proves that the position reaches the right slot.
      bound.push_back(path + " @" + std::to_string(position) + " " + handler->slot_name(position).value_or("(none)"));
      // With no wait function there is nothing to block on, and run comes back once the sockets
      // are bound.
      return BoundSocket{std::make_shared<int>(0), {}};
    };
    l.handover = &handed;  // never the process's own
    return l;
  }
  // A path inside the home that is never created.
  std::string missing() const { return home.join("nowhere"); }

  testing::TempDir home;
  // Must stay below home, whose path its initialiser reads: members are initialised in the order
  // they are declared.
  platform::Places places = platform::Places::for_home(home.path());
  SleptClock clock;
  std::vector<std::string> bound;
  Handover handed;
};

TEST_F(StartupTest, APersistingFailureIsTriedSixTimesOverAMinuteThenGivesUp) {
  std::vector<int64_t> attempts;
  testing::StderrCapture err;
  auto r = with_startup_retry<int>(clock.clock(), [&]() -> Result<int, StartError> {
    // Records seconds since the start, which are the sums of the waits so far.
    attempts.push_back(clock.now - 1000);
    return Err(StartError::ordinary("the disk is not there"));
  });
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().permanent);
  EXPECT_EQ(r.error().text, "the failure above has not cleared in a minute of retries");
  // The waits 2, 4, 8, 16 and 30 add up to these times: 2, 2 + 4 = 6, 6 + 8 = 14, 14 + 16 = 30 and
  // 30 + 30 = 60.
  EXPECT_EQ(attempts, (std::vector<int64_t>{0, 2, 6, 14, 30, 60}));
  EXPECT_EQ(err.count("pelkos-daemon: startup cannot open the drives: the disk is not there; no drive is served until "
                      "it can; retrying in 2s"),
            1u);
  EXPECT_EQ(err.count("pelkos-daemon: startup STILL cannot open the drives after 5 attempts over 30s: the disk is not "
                      "there; no drive is served; retrying every 30s"),
            1u);
  EXPECT_EQ(err.count("startup STILL cannot open the drives after 6 attempts over 60s"), 1u);
  // The fifth failure comes with a wait of 30 and no earlier STILL line; the sixth comes 30 waited
  // seconds after that one.
  EXPECT_EQ(err.count("STILL"), 2u);
  EXPECT_EQ(err.count("pelkos-daemon: startup gave up opening the drives after 6 attempts over 60s; no drive is served"), 1u);
  // One first failure, two STILL lines and one giving up; the second, third and fourth failures
  // are silent.
  EXPECT_EQ(err.lines().size(), 4u);
}

TEST_F(StartupTest, ARecoveringFailureSaysWhenItOpenedAndAPermanentOneIsNotRetried) {
  int tries = 0;
  testing::StderrCapture err;
  auto r = with_startup_retry<int>(clock.clock(), [&]() -> Result<int, StartError> {
    // Fails at 0 and 2 seconds and succeeds on the third try at 6, which is the count and time in
    // the line expected below.
    if (++tries < 3) return Err(StartError::ordinary("not yet"));
    return 7;
  });
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(err.count("pelkos-daemon: startup opened the drives after 3 attempts over 6s"), 1u);

  // The same capture and clock carry on, so the counts that follow cover both loops.
  tries = 0;
  auto p = with_startup_retry<int>(clock.clock(), [&]() -> Result<int, StartError> {
    ++tries;
    return Err(StartError::lasting("refusing to start: no"));
  });
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(p.error().text, "refusing to start: no");
  EXPECT_EQ(err.count("cannot open"), 1u);  // the recovering one's first failure only
}

TEST_F(StartupTest, AnUnlistableDrivesFolderIsRetriedThenEndsWithoutRestarts) {
  // Opening a plain file as a folder fails with "not a directory" and not with absence, which
  // makes it an ordinary error that is retried.
  std::string file = home.write("not-a-folder", "x");
  Launch l = launch({}, {{"PELKOS_DRIVES_DIR", file}});
  testing::StderrCapture err;
  auto r = run(l);
  EXPECT_EQ(clock.slept, (std::vector<int64_t>{2, 4, 8, 16, 30}));
  EXPECT_EQ(err.count("cannot list PELKOS_DRIVES_DIR " + file + ": Not a directory; no drive is served until it can"), 1u);
  EXPECT_EQ(err.count("STILL"), 2u);
  EXPECT_EQ(err.count("gave up"), 1u);
  // Giving up turns the ordinary error into a permanent one, which is why the exit status is the
  // one that prevents a restart.
  EXPECT_EQ(finish(r), platform::kNoRestartExitStatus);
  EXPECT_EQ(err.count(kNotRetrying), 1u);
  // Discovery never succeeded, so start-up ended before any socket was bound.
  EXPECT_TRUE(bound.empty());
}

TEST_F(StartupTest, NoDrivesAtAllStopsAtOnceWithTheStatusNotRestarted) {
  // A root that is set but absent still counts as configured, so the development root is not used
  // in its place, and without a drives folder the list stays empty.
  Launch l = launch({}, {{"PELKOS_ROOT", missing()}});
  testing::StderrCapture err;
  auto r = run(l);
  ASSERT_FALSE(r.ok());
  // Having no drives is permanent, so the loop ends without a sleep and without a "cannot open"
  // line.
  EXPECT_TRUE(clock.slept.empty());
  EXPECT_EQ(err.count("pelkos-daemon: PELKOS_ROOT is " + missing() + ", which does not exist; it is not served as a drive"), 1u);
  EXPECT_EQ(err.count("cannot open"), 0u);
  EXPECT_EQ(finish(r), platform::kNoRestartExitStatus);
  EXPECT_EQ(err.count(std::string("pelkos-daemon: ") + kNoDrivesText), 1u);
  EXPECT_EQ(err.count(kNotRetrying), 1u);
  // An ordinary failure exits 1 so the launch service starts the agent again; so does a success,
  // which the unit restarts too.
  EXPECT_EQ(finish(Err(StartError::ordinary("listener thread panicked"))), 1);
  EXPECT_EQ(finish(Result<void, StartError>()), 0);
}

TEST_F(StartupTest, ConfigIsReadIntoTheSettingsNarrowedWhenOpenAndTheEnvironmentIsLeftAlone) {
  testing::TempDir root;
  ASSERT_TRUE(places.claim_group().ok());
  // The file name is given relative to the home, so the home's path and the slash after it are cut
  // from the full path.
  home.write(places.config().substr(home.path().size() + 1), "PELKOS_ROOT=" + root.path() + "\nPELKOS_BUDGET_MB=128\n");
  ASSERT_EQ(::chmod(places.config().c_str(), 0644), 0);
  // A precondition: with the variable unset beforehand, finding it set afterwards could only come
  // from start-up.
  ASSERT_EQ(std::getenv("PELKOS_ROOT"), nullptr);
  {
    // Captured in a scope of its own, so the second launch below is counted from nothing.
    testing::StderrCapture err;
    Launch l = launch({});
    auto started = prepare(l);
    ASSERT_TRUE(started.ok()) << started.error().text;
    EXPECT_EQ(err.count(places.config() + " (this Mac's R2 credentials and session token) "), 1u);
    EXPECT_EQ(started->budget_mb, 128u);
    ASSERT_EQ(started->fleet->size(), 1u);
    EXPECT_EQ(started->fleet->slot(0)->root(), root.path());
    EXPECT_EQ(started->fleet->slot(0)->name(), "pelkDrive");
  }
  struct stat st {};
  ASSERT_EQ(::stat(places.config().c_str(), &st), 0);
  // Start-up itself narrowed the file from the 0644 set above.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::getenv("PELKOS_ROOT"), nullptr);
  EXPECT_EQ(std::getenv("PELKOS_BUDGET_MB"), nullptr);
  // Already private: no line.
  testing::StderrCapture err;
  Launch l = launch({});
  ASSERT_TRUE(prepare(l).ok());
  EXPECT_EQ(err.count("R2 credentials"), 0u);
}

TEST_F(StartupTest, ABundledDaemonWithoutADriveServesItsOwnDrivesFolderWithoutSettingTheEnvironment) {
  std::string exe = home.write("bundle/MacOS/pelkos-daemon", "");
  // The spaces and the newline must not survive into the gateway, as the expected line shows.
  home.write("bundle/Resources/gateway-url", "  https://gateway.test  \n");
  {
    testing::StderrCapture err;
    Launch l = launch({});
    l.executable = exe;
    auto started = prepare(l);
    ASSERT_TRUE(started.ok()) << started.error().text;
    // An empty fleet is a success here, since a drives folder was chosen; without one it would end
    // start-up.
    EXPECT_EQ(started->fleet->size(), 0u);
    EXPECT_EQ(err.count("pelkos-daemon: no drive configured; this Mac's drives live in " + places.drives()), 1u);
    EXPECT_EQ(err.count("pelkos-daemon: drives lease their credentials through https://gateway.test (from this app "
                        "bundle)"),
              1u);
    EXPECT_EQ(err.count("no drives in this Mac's drives folder yet"), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(places.drives().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(std::getenv("PELKOS_DRIVES_DIR"), nullptr);
  }
  // Spaces in PELK_GATEWAY_URL mean no gateway at all, the bundle's included.
  testing::StderrCapture err;
  testing::TempDir root;
  // A blank value is still a set value, so the bundle's file is not used. The root keeps the
  // drives folder out of this half.
  Launch l = launch({"--root", root.path()}, {{"PELK_GATEWAY_URL", "   "}});
  l.executable = exe;
  ASSERT_TRUE(prepare(l).ok());
  EXPECT_EQ(err.count("drives lease their credentials"), 0u);
}

TEST_F(StartupTest, BudgetAndWorkersFromTheCommandLineOrTheirDefaults) {
  testing::TempDir root;
  // The rows cover text that is no number, a leading "+", a lone "+", a repeated option whose
  // first value counts, an option with nothing after it that falls back to the setting, and a
  // negative number. A budget of 12 prints no floor line, because the floor replaces an absent
  // budget and not a small one.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    uint64_t budget;
    uint64_t workers;
    bool floor_line;
  } cases[] = {
      {{"--budget-mb", "abc"}, {}, 64, 32, true},
      {{"--budget-mb", "+12", "--workers", "+"}, {}, 12, 32, false},
      {{"--workers", "7", "--budget-mb", "300", "--budget-mb", "9"}, {}, 300, 7, false},
      {{"--budget-mb"}, {{"PELKOS_BUDGET_MB", "256"}}, 256, 32, false},
      {{}, {{"PELKOS_BUDGET_MB", "-1"}, {"PELK_FETCH_WORKERS", "5"}}, 64, 5, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // Put in front and not at the end, so that the bare "--budget-mb" stays the last argument and
    // has no value to take.
    args.insert(args.begin(), {"--root", root.path()});
    auto env = c.env;
    testing::StderrCapture err;
    Launch l = launch(args, env);
    auto started = prepare(l);
    ASSERT_TRUE(started.ok()) << started.error().text;
    EXPECT_EQ(started->budget_mb, c.budget) << args.back();
    EXPECT_EQ(started->workers, c.workers) << args.back();
    // The fleet holds bytes: 64 megabytes shifted by 20 is 67108864.
    EXPECT_EQ(started->fleet->budget(), c.budget << 20);
    EXPECT_EQ(err.count("pelkos-daemon: no cache budget configured; running on the 64 MB floor, playback of files larger "
                        "than that will refetch from the cloud"),
              c.floor_line ? 1u : 0u)
        << args.back();
  }
  EXPECT_EQ(option_value({"pelkos-daemon", "--root"}, "--root"), std::nullopt);
}

TEST_F(StartupTest, BenchControlsActOnlyWithASocket) {
  testing::TempDir root;
  // The first control is set to an empty string, which shows that being set is what counts and not
  // the value.
  std::vector<std::pair<std::string, std::string>> env = {{"PELKOS_NO_FEED", ""}, {"PELKOS_NO_UPLOAD_REFUSAL", "1"}};
  {
    testing::StderrCapture err;
    Launch l = launch({"--root", root.path()}, env);
    auto started = prepare(l);
    ASSERT_TRUE(started.ok());
    EXPECT_FALSE(started->bench);
    EXPECT_EQ(err.count("pelkos-daemon: PELKOS_NO_FEED is set and IGNORED: bench controls are honoured only with "
                        "--socket, which launchd never passes"),
              1u);
    EXPECT_EQ(err.count("PELKOS_NO_UPLOAD_REFUSAL is set and IGNORED"), 1u);
    // The controls are state of the whole process, so this also checks that an ignored one was not
    // stored.
    EXPECT_FALSE(bench_controls().no_feed);
  }
  testing::StderrCapture err;
  std::string socket = home.join("bench.sock");
  Launch l = launch({"--root", root.path(), "--socket", socket}, env);
  auto started = prepare(l);
  ASSERT_TRUE(started.ok());
  EXPECT_TRUE(started->bench);
  EXPECT_EQ(started->fleet_socket, socket);
  EXPECT_EQ(err.count("pelkos-daemon: PELKOS_NO_FEED is set: other Macs' changes are NOT applied here (a bench "
                      "control, never a setting)"),
            1u);
  BenchControls on = bench_controls();
  EXPECT_TRUE(on.no_feed);
  // The control missing from the settings stays off while the two others come on.
  EXPECT_FALSE(on.no_read_pin);
  EXPECT_TRUE(on.no_upload_refusal);
  // Put back to the defaults, since the controls outlive this test and would act on later ones.
  set_bench_controls({});
}

TEST_F(StartupTest, DiscoveryTakesTheSingleRootThenTheDrivesFolderInOrder) {
  testing::TempDir drives;
  // Written out of order, and with both kinds of key file, so the sorted result is not an
  // accident. The folder c has neither file and is left out without a line.
  drives.write("b/key.envelope", "e");
  drives.write("a/key", "k");
  drives.write("c/other", "x");
  drives.write(".hidden/key", "k");
  // Takes the name that the single root already holds, so it is refused although its folder is
  // valid.
  drives.write("pelkDrive/key", "k");
  testing::TempDir single;
  testing::StderrCapture err;
  // The paths are absolute, so the base "/" plays no part in this call.
  auto found = discover_drives({"/", single.path(), "--root", drives.path()});
  ASSERT_TRUE(found.ok());
  std::vector<std::string> names;
  for (const FoundDrive& d : *found) names.push_back(d.name + "=" + d.root);
  EXPECT_EQ(names, (std::vector<std::string>{"pelkDrive=" + single.path(), "a=" + drives.join("a"),
                                             "b=" + drives.join("b")}));
  EXPECT_EQ(err.count("pelkos-daemon: skipping " + drives.join(".hidden") +
                      ": drive name must be 1 to 20 bytes, no / : or leading dot"),
            1u);
  EXPECT_EQ(err.count("pelkos-daemon: skipping " + drives.join("pelkDrive") + ": a drive named pelkDrive is already served"), 1u);

  // An empty drives folder serves no drives, and says so; a missing one too.
  testing::TempDir empty;
  auto none = discover_drives({"/", {}, "PELKOS_ROOT", empty.path()});
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(err.count("pelkos-daemon: no drives in this Mac's drives folder yet; serving the fleet socket so one can be "
                      "created or shared here"),
            1u);
  // Unlike a folder that cannot be listed, an absent one is no error: the list is empty and the
  // call succeeds.
  auto gone = discover_drives({"/", {}, "PELKOS_ROOT", empty.join("gone")});
  ASSERT_TRUE(gone.ok());
  EXPECT_EQ(err.count("PELKOS_DRIVES_DIR is " + empty.join("gone") + ", which does not exist; serving no drives from it"), 1u);

  // Neither given: the development root, relative to the working directory, with its warning when
  // that lies in a checkout.
  testing::TempDir checkout;
  checkout.write(".git/HEAD", "ref");
  // The development root is never created here. Discovery neither checks that it exists nor needs
  // it to: the search for a checkout steps up to its parent and finds .git there.
  auto dev = discover_drives({checkout.path(), {}, "PELKOS_ROOT", {}});
  ASSERT_TRUE(dev.ok());
  ASSERT_EQ(dev->size(), 1u);
  EXPECT_EQ((*dev)[0].root, checkout.join(".pelkos-dev"));
  EXPECT_EQ(err.count("pelkos-daemon: pelkDrive: its cache root " + checkout.join(".pelkos-dev") +
                      " is inside the source checkout at " + checkout.path() + "; blocks, the index"),
            1u);
}

TEST_F(StartupTest, EachDriveWithAnIdGetsItsSocketAndTheFleetSocketComesLast) {
  testing::TempDir drives;
  drives.write("a/key", "k");
  drives.write("a/id", "01hq3v5k8m9n0p1q2r3s4t5v6w\n");
  // Has a key and no id file. Nothing opens drives in this test, so no id is minted and b is left
  // without a socket.
  drives.write("b/key", "k");
  drives.write("c/key", "k");
  drives.write("c/id", "01HQ3V5K8M9N0P1Q2R3S4T5V6W");  // not the lower-case alphabet: no id
  drives.write("d/key", "k");
  drives.write("d/id", "01hq3v5k8m9n0p1q2r3s4t5v7x");
  {
    testing::StderrCapture err;
    Launch l = launch({}, {{"PELKOS_DRIVES_DIR", drives.path()}});
    ASSERT_TRUE(run(l).ok());
  }
  // The socket name carries the last eight characters of the id. Slots 1 and 2 are skipped, yet d
  // keeps position 3, and the fleet socket answers for position 0.
  EXPECT_EQ(bound, (std::vector<std::string>{places.group() + "/drive-3s4t5v6w.sock @0 a",
                                             places.group() + "/drive-3s4t5v7x.sock @3 d",
                                             places.daemon_socket() + " @0 a"}));
  // The record gathers across launches, so it is emptied before the second one.
  bound.clear();
  testing::StderrCapture err;
  std::string socket = home.join("bench.sock");
  Launch l = launch({"--socket", socket}, {{"PELKOS_DRIVES_DIR", drives.path()}});
  ASSERT_TRUE(run(l).ok());
  // With --socket the ids are still there, but the given path is the one socket bound.
  EXPECT_EQ(bound, (std::vector<std::string>{socket + " @0 a"}));
}

TEST_F(StartupTest, TwoDrivesWantingOneSocketFailEveryAttemptButABenchSocketServesThem) {
  testing::TempDir drives;
  drives.write("a/key", "k");
  drives.write("a/id", "01hq3v5k8m9n0p1q2r3s4t5v6w");
  drives.write("b/key", "k");
  // A different id of valid length that ends in the same eight characters as a's, which is enough
  // to want the same socket.
  drives.write("b/id", "7zzzzzzzzzzzzzzzzz3s4t5v6w");
  // A third drive that cannot take an id: said once over the six attempts, not once in each.
  drives.write("c/key", "k");
  // A folder standing where the temporary id file would be written makes minting fail in the same
  // way on each attempt.
  ASSERT_EQ(::mkdir(drives.join("c/id.tmp").c_str(), 0700), 0);
  std::string clash = "drives 01hq3v5k8m9n0p1q2r3s4t5v6w and 7zzzzzzzzzzzzzzzzz3s4t5v6w both want drive-3s4t5v6w.sock";
  {
    testing::StderrCapture err;
    Launch l = launch({}, {{"PELKOS_DRIVES_DIR", drives.path()}});
    // Only a daemon that opens drives mints their ids.
    l.open = [](const OpenRequest&) -> Result<std::shared_ptr<Daemon>, OpenRefusal> { return Err("not opened here"); };
    auto r = run(l);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(clock.slept, (std::vector<int64_t>{2, 4, 8, 16, 30}));
    // The error text is part of the first failure line and of the STILL lines, so more than one
    // match is expected.
    EXPECT_GE(err.count(clash), 1u) << err.text();
    EXPECT_EQ(err.count("pelkos-daemon: c: NOT SERVED: this drive has no usable id and one could not be minted at " +
                        drives.join("c") + ": " + drives.join("c/id.tmp") + ": Is a directory"),
              1u)
        << err.text();
    // The reason is unchanged from attempt to attempt, so it is said once for all six.
    EXPECT_EQ(err.count("NOT SERVED"), 1u) << err.text();
    EXPECT_TRUE(bound.empty());
  }
  testing::StderrCapture err;
  std::string socket = home.join("bench.sock");
  // No opener this time, so ids are read and not minted, and c causes no line about its id.
  Launch l = launch({"--socket", socket}, {{"PELKOS_DRIVES_DIR", drives.path()}});
  ASSERT_TRUE(run(l).ok());
  EXPECT_EQ(err.count("both want"), 0u);
  EXPECT_EQ(bound, (std::vector<std::string>{socket + " @0 a"}));
}

}  // namespace
// A token in the environment is handed over as the application's sign-in would be: as set,
// under PELK_GATEWAY_ORG or "(unnamed)"; spaces alone hand nothing.
TEST_F(StartupTest, ASignInFromTheEnvironmentIsHandedOverAsTheAppsWouldBe) {
  testing::TempDir root;
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> env;
    // What the handover should hold afterwards; none for both means that nothing was handed over.
    std::optional<std::string> org, token;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"token and organisation",
       {{"PELK_GATEWAY_TOKEN", " tok-1 "}, {"PELK_GATEWAY_ORG", "org-7"}, {"PELK_GATEWAY_URL", "http://gw"}},
       "org-7",
       " tok-1 ",
       "pelkos-daemon: this Mac signed in to organisation org-7; every drive will mint its next credential through "
       "http://gw"},
      {"no organisation, no gateway",
       {{"PELK_GATEWAY_TOKEN", "tok-2"}},
       "(unnamed)",
       "tok-2",
       "pelkos-daemon: this Mac signed in to organisation (unnamed), but PELK_GATEWAY_URL is unset"},
      {"spaces alone", {{"PELK_GATEWAY_TOKEN", " \t "}, {"PELK_GATEWAY_ORG", "org-7"}}, std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new one for each case, so the generation counts from 0 and no session carries over.
    Handover handed;
    auto env = c.env;
    // Gives prepare a drive to find; without one it would fail before the checks.
    env.emplace_back("PELKOS_ROOT", root.path());
    testing::StderrCapture err;
    Launch l = launch({}, env);
    l.handover = &handed;
    ASSERT_TRUE(prepare(l).ok()) << err.text();
    std::optional<Session> held = handed.held();
    EXPECT_EQ(held ? std::optional<std::string>(held->org) : std::nullopt, c.org);
    // Compared with its surrounding spaces, because the token must pass through unchanged.
    EXPECT_EQ(held ? std::optional<std::string>(held->token) : std::nullopt, c.token);
    // One hand-over moves the generation from 0 to 1; a blank token leaves it alone.
    EXPECT_EQ(handed.generation(), c.org ? 1u : 0u);
    EXPECT_EQ(err.count("signed in to organisation"), c.org ? 1u : 0u) << err.text();
    if (!c.line.empty()) {
      EXPECT_EQ(err.count(c.line), 1u) << err.text();
    }
    // Both tokens that are handed over begin with this prefix, so one count covers them.
    EXPECT_EQ(err.count("tok-"), 0u) << "the token is never written";
  }
}

// Start-up ends by waiting on the listeners in binding order; one a fault ended ends it with the
// line that makes the launch service start the agent again.
TEST_F(StartupTest, StartUpWaitsOnTheListenersAndOneEndedByAFaultEndsIt) {
  // A single drive with an id gives exactly two sockets, which is why each case lists two faults.
  testing::TempDir drives;
  drives.write("a/key", "k");
  drives.write("a/id", "01hq3v5k8m9n0p1q2r3s4t5v6w\n");
  struct Case {
    std::vector<bool> faults;  // per socket, in binding order: the drive's, then the fleet's
    // The sockets waited on, in order. A fault in the first ends the wait, so the second is never
    // reached.
    std::vector<size_t> waited;
    bool ok;
  };
  const std::vector<Case> cases = {
      {{false, false}, {0, 1}, true},
      {{false, true}, {0, 1}, false},
      {{true, false}, {0}, false},
  };
  for (const Case& c : cases) {
    std::vector<size_t> waited;
    // Numbers the sockets in the order they are bound, which is the order the faults are listed
    // in.
    size_t next = 0;
    Launch l = launch({}, {{"PELKOS_DRIVES_DIR", drives.path()}});
    l.listen = [&](const std::string&, const std::shared_ptr<wire::ConnectionHandler>&,
                   size_t) -> Result<BoundSocket, StartError> {
      const size_t mine = next++;
      // The number is captured by value, since next moves on before the wait is called. The
      // references stay valid because run returns within this pass of the loop.
      return BoundSocket{std::make_shared<int>(0), [&, mine] {
                           waited.push_back(mine);
                           return bool(c.faults[mine]);
                         }};
    };
    testing::StderrCapture err;
    auto r = run(l);
    EXPECT_EQ(waited, c.waited);
    EXPECT_EQ(r.ok(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(r.error().text, "listener thread panicked");
      // A listener fault is an ordinary error, so the status is 1 and the agent is started again.
      EXPECT_EQ(finish(r), 1);
      EXPECT_EQ(err.count("pelkos-daemon: listener thread panicked"), 1u);
    }
  }
}

}  // namespace pelk::service
