// The swap's stages against the real thing: the built pelkos-daemon and pelkos-smb run as the two
// agents under our pelkos-supervisor, in a network namespace of the test's own so that port 14459
// is its own. The stages are asked what they would be asked in a swap: whether anything is saving
// (idle, and while smbclient writes half a gigabyte through the SMB server), the agents stopped and
// confirmed gone, a listener left on the port, the agents loaded again; and the daemon's own
// refusal of an index a newer build wrote, read back as the drive's name.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>

#include "app/spine/agents/agent_control.h"
#include "app/spine/agents/testing/supervisor_pid.h"
#include "app/spine/daemon/daemon_client.h"
#include "app/spine/mounting/testing/manual_clock.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "app/updates/manager_agents.h"
#include "app/updates/swap_stages.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "testing/bare_key.h"
#include "testing/child_program.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace pelk::app::updates {
namespace {

using mounting::testing::spinUntil;
using pelk::testing::eventually;
using namespace std::chrono_literals;

// Splits one binary into two roles. With the variable unset, the outer test below re-runs the
// binary and the fixture skips; with it set, the outer test skips, which also stops the run from
// nesting, and the fixture does its work.
constexpr const char* kInside = "PELK_SWAP_STAGES_INSIDE";

TEST(SwapStagesWithTheAgents, RunInANetworkNamespaceOfTheirOwn) {
  if (std::getenv(kInside)) GTEST_SKIP() << "this is the run inside the namespace";
  if (::geteuid() != 0) GTEST_SKIP() << "a network namespace needs root";
  // Taken from /proc rather than argv, so the re-run finds this same binary whatever folder the
  // test was started from.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  // The shell expands TMPDIR here, falling back to /tmp, so the inner run puts its temporary
  // folders where the outer one would. stderr is folded into stdout to make the checks below see
  // the whole report.
  const auto run = pelk::testing::run_command("/usr/bin/unshare --net -- /usr/bin/env " + std::string(kInside) +
                                              "=1 TMPDIR=${TMPDIR:-/tmp} '" + self +
                                              "' --gtest_filter='TheAgents.*' 2>&1");
  std::printf("%s", run.out.c_str());
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("[  PASSED  ]"), std::string::npos);
  // A skipped test leaves gtest's exit status at 0, so without this line a fixture that skipped
  // inside the namespace would count as a pass.
  EXPECT_EQ(run.out.find("[  SKIPPED ]"), std::string::npos);
}

// Gives a test its own home, unit folder and runtime folder, with both agents answering before the
// body starts. The tests share one namespace and so one port, which is why TearDown waits for the
// supervisor to be gone.
class TheAgents : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here keeps the test body from running, but gtest still calls TearDown, which
    // therefore has to cope with no supervisor.
    if (!std::getenv(kInside)) GTEST_SKIP() << "runs only inside the namespace";
    mounting::testing::guiApp();
    // A new network namespace starts with its loopback interface down; until it is up, nothing can
    // reach 127.0.0.1.
    ASSERT_EQ(pelk::testing::run_command("/usr/sbin/ip link set lo up").status, 0);
    // One drive with a bare key, which the daemon's first open seals.
    for (const std::string& folder : {home(), home() + "/drives", home() + "/drives/work", stage}) {
      // mkdir makes one level at a time, so the list above has to name a parent before its child.
      ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0) << folder;
    }
    ASSERT_TRUE(pelk::testing::bare_drive_key(home() + "/drives/work", 'k'));
    // The runtime folder is put in the environment before the first agent is registered, so that
    // what is started from here inherits it. TearDown looks for the supervisor's pid under the
    // same folder.
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ASSERT_EQ(::mkdir(units.c_str(), 0700), 0);
    // HOME is the same folder that the tests pass to Places::for_home, so the socket, logs and
    // share list they read are the ones the agents write. The assignments are separated by spaces,
    // so none of these paths may contain one.
    const std::string env = "Environment=HOME=" + home() + " PATH=/usr/bin:/bin PELKOS_DRIVES_DIR=" + home() +
                            "/drives PELKOS_STAGE_DIRS=" + stage + "\n";
    for (const auto& [unit, program] : {std::pair{"pelkos-daemon.service", PELKOS_DAEMON_PATH},
                                        std::pair{"pelkos-smb.service", PELKOS_SMB_PATH}}) {
      // In systemd's terms: an agent that exits is started again after 1 s, unless it exits 78,
      // and no more than 5 starts are allowed within 10 s. The units have to exist before the
      // agents are registered below.
      ASSERT_TRUE(platform::replace_file(units + "/" + unit,
                                         "[Unit]\nStartLimitIntervalSec=10\nStartLimitBurst=5\n[Service]\nExecStart=" +
                                             std::string(program) + "\n" + env +
                                             "Restart=always\nRestartPreventExitStatus=78\nRestartSec=1\n")
                      .ok());
    }
    for (const char* label : kSwapAgentLabels) ASSERT_EQ(spine::registerAgent(manager, label).status, 0) << label;
    // Registering returns before an agent is necessarily ready. A saving request that succeeds
    // shows that the daemon's socket is up and answering, and it is the question the quiesce stage
    // depends on.
    ASSERT_TRUE(eventually([&] { return daemonClient.request(DaemonOp::saving, {}).ok(); }));
    ASSERT_TRUE(eventually([] { return smbPortAnswers(kSmbServerPort); })) << said();
  }
  // What the agents said, for a failure's message.
  std::string said() const {
    const auto places = platform::Places::for_home(home());
    // A log that can't be read becomes a placeholder, so that building the failure message never
    // hides the failure itself.
    std::string out = platform::read_file(places.adapter_log()).value_or("(no adapter.log)") + "\n";
    for (const char* unit : {"pelkos-smb.service", "pelkos-daemon.service"}) {
      out += pelk::testing::run_command(std::string(PELK_SUPERVISOR_PROGRAM) + " show " + unit + " 2>&1").out;
    }
    return out;
  }
  void TearDown() override {
    // The stages go first, because their seams capture this fixture and use its manager and daemon
    // client.
    stages.reset();
    const pid_t pid = spine::testing::supervisorPid(runtime);
    // The guard matters: kill with 0 would signal the test's own process group, and with -1 every
    // process it may signal.
    if (pid > 0) ::kill(pid, SIGTERM);
    // Signal 0 delivers nothing and only asks whether the pid exists; the call failing is taken as
    // the supervisor having ended.
    EXPECT_TRUE(pid <= 0 || eventually([&] { return ::kill(pid, 0) != 0; }));
  }

  std::string home() const { return work.path() + "/home"; }

  // Builds stages over the real manager and daemon, with no drives to eject. portAnswers is left
  // unset, and the stages then look at the real port, as the listener test shows. A second call
  // destroys the earlier stages, so a reference returned before is no longer valid.
  SwapStages& stagesOn(std::shared_ptr<mounting::MountClock> clock) {
    SwapStageWorld w;
    w.daemon = [this]() -> const DaemonRequesting* { return &daemonClient; };
    w.drives = [] { return std::vector<mounting::SmbMount*>{}; };
    w.agents = [this] { return std::make_shared<ManagerAgents>(manager, [] {}, [] {}); };
    w.copy = home() + "/opt/pelkDrive";
    w.uid = ::getuid();
    w.clock = std::move(clock);
    w.addLine = [this](const std::string& line) { lines.push_back(line); };
    stages = std::make_unique<SwapStages>(std::move(w));
    return *stages;
  }

  // The stage's outcome; a manual clock is moved on whenever all that is left is a sleep on it.
  StageOutcome run(const StageRun& stage, mounting::testing::ManualClock* manual = nullptr) {
    std::optional<StageOutcome> got;
    stage([&](StageOutcome o) { got = std::move(o); });
    while (!got) {
      // Without a manual clock this can only end with an answer or by giving up; with one, it also
      // ends when a stage is asleep on that clock.
      if (!spinUntil([&] { return got.has_value() || (manual && manual->sleeping() > 0); })) break;
      // Reached only with a manual clock, since otherwise a successful spin means there is an
      // answer. It jumps straight to the next wake-up, so a 10 s wait costs almost no real time.
      if (!got) manual->advance(manual->untilNextMs());
    }
    EXPECT_TRUE(got.has_value()) << "the stage never answered";
    return got.value_or(StageOutcome::failed("no answer"));
  }

  std::string shareName() const {
    auto list = platform::read_file(platform::Places::for_home(home()).support() + "/smb-shares");
    if (!list.ok()) return "";
    const size_t first = list->find('\0');
    // The text after the first NUL, up to the next one, because c_str() is read as a C string. A
    // list starting "id\0Work\0" gives "Work". An unreadable list, or one with no NUL, gives an
    // empty string, which callers take as not ready yet.
    return first == std::string::npos ? "" : std::string(list->c_str() + first + 1);
  }
  std::string password() const {
    auto text = platform::read_file(platform::Places::for_home(home()).group() + "/smb/pass");
    return text.ok() ? std::string(platform::trim_white_space(*text)) : "";
  }

  // Members are initialised in the order they are declared, so work must stay first: the paths,
  // the manager and the client below are all built from it.
  pelk::testing::TempDir work{"swap-agents"};
  std::string stage = work.path() + "/stage";
  std::string runtime = work.path() + "/run";
  std::string units = work.path() + "/units";
  spine::AgentManager manager{PELK_SUPERVISOR_PROGRAM, {}, units};
  DaemonClient daemonClient{platform::Places::for_home(home()).daemon_socket(), 5};
  std::vector<std::string> lines;
  std::unique_ptr<SwapStages> stages;
};

TEST_F(TheAgents, QuiesceSaysWhetherASaveIsInFlight) {
  auto& s = stagesOn(mounting::MountClock::live());
  // Stages are picked by position: 0 is quiesce, 1 the eject, 2 the stop of the agents and 3 the
  // confirmation.
  const auto quiesce = s.preparationStages()[0].second;
  EXPECT_EQ(run(quiesce), StageOutcome::ok("nothing staged and no commit in flight"));

  // A large file on its way in through the SMB server: the save is held while it lasts.
  const std::string big = work.path() + "/big.bin";
  // Sets the length to 536,870,912 bytes without writing them. If the file could not be made, the
  // path is empty, truncate fails and the assertion stops the test.
  ASSERT_EQ(::truncate(platform::replace_file(big, "").ok() ? big.c_str() : "", 512LL << 20), 0);
  // The server lists its shares and keeps its password as it comes up, not before it listens.
  std::string share;
  ASSERT_TRUE(eventually([&] { return !(share = shareName()).empty() && !password().empty(); })) << said();
  const pid_t writer = ::fork();
  if (writer == 0) {
    // Runs in the child only. smbclient takes name%password after -U, and the folder is changed
    // because the put names its file relatively. If exec fails, _exit leaves with 127 without
    // running gtest's own clean-up a second time.
    const std::string who = "bench%" + password();
    ::chdir(work.path().c_str());
    ::execl("/usr/bin/smbclient", "smbclient", ("//127.0.0.1/" + share).c_str(), "-p", "14459", "-m", "SMB3", "-U",
            who.c_str(), "-c", "put big.bin", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(writer, 0);
  std::optional<StageOutcome> during;
  int status = 0;
  bool ended = false;
  // Asks again and again until a save shows or the writer ends, whichever is first. WNOHANG keeps
  // the check on the writer from blocking the next question.
  while (!during && !ended) {
    auto o = run(quiesce);
    if (o.kind != StageOutcome::Kind::ok) during = o;
    ended = ::waitpid(writer, &status, WNOHANG) == writer;
  }
  ASSERT_TRUE(during.has_value()) << "the write ended before a hold was seen";
  EXPECT_EQ(*during, StageOutcome::failed("1 save still in flight; try again in a moment"));
  // Skipped when the loop has already reaped the child, as a second wait for it would fail and
  // there is only one exit status to collect.
  if (!ended) ::waitpid(writer, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "smbclient's put failed";
  // smbclient finishing does not mean the daemon has finished committing, so the hold is given
  // time to clear.
  EXPECT_TRUE(eventually([&] { return run(quiesce).isOk(); })) << "the save never landed";
  ::unlink(big.c_str());
}

TEST_F(TheAgents, StoppedConfirmedAndLoadedAgain) {
  auto& s = stagesOn(mounting::MountClock::live());
  EXPECT_EQ(run(s.preparationStages()[2].second),
            StageOutcome::ok("booted out com.omberlux.pelkos.smb, com.omberlux.pelkos.daemon and dropped the eject hold"));
  EXPECT_EQ(run(s.preparationStages()[3].second),
            StageOutcome::ok("systemd has no job for either agent and nothing answers on port 14459"));
  // A second stop finds nothing to stop, which is as good.
  EXPECT_TRUE(run(s.preparationStages()[2].second).isOk());
  // Refused by name alone: a preparation stage handed to restoreStage answers failed and is not
  // carried out.
  EXPECT_EQ(run(s.restoreStage(SwapStage::eject)),
            StageOutcome::failed("eject is a preparation stage, not a restore step"));

  // Without the app to hand its key down, the drive opens again only from its bare key.
  ASSERT_TRUE(pelk::testing::bare_drive_key(home() + "/drives/work", 'k'));
  EXPECT_EQ(run(s.restoreStage(SwapStage::restartAgents)), StageOutcome::ok("both agents are loaded again"));
  // The stage reports the agents as loaded, not as ready for requests, so both are polled as in
  // SetUp.
  EXPECT_TRUE(eventually([&] { return daemonClient.request(DaemonOp::saving, {}).ok(); }));
  EXPECT_TRUE(eventually([] { return smbPortAnswers(kSmbServerPort); }));
}

TEST_F(TheAgents, AListenerLeftOnThePortIsNotTakenForGone) {
  auto manual = std::make_shared<mounting::testing::ManualClock>();
  auto& s = stagesOn(manual);
  ASSERT_TRUE(run(s.preparationStages()[2].second, manual.get()).isOk());
  // The agent's own listener has to be gone first, or the bind below would find the address in
  // use.
  ASSERT_TRUE(eventually([] { return !smbPortAnswers(kSmbServerPort); }));
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(kSmbServerPort);
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  // Nothing ever calls accept. The kernel completes connections into the backlog by itself, which
  // is enough for the port to look answered.
  ASSERT_EQ(::listen(fd, 64), 0);
  const int64_t from = manual->nowMs();
  EXPECT_EQ(run(s.preparationStages()[3].second, manual.get()),
            StageOutcome::undetermined("after 10 s: something still answers on port 14459"));
  // Exact, because this clock moves only by the sleeps the stage asks for.
  EXPECT_EQ(manual->nowMs() - from, 10'000);
  ::close(fd);
}

TEST_F(TheAgents, TheDaemonsRefusalOfANewerIndexNamesTheDrive) {
  auto& s = stagesOn(mounting::MountClock::live());
  // The daemon is stopped before its database is edited from outside, so that it meets the changed
  // index on a fresh open.
  ASSERT_TRUE(run(s.preparationStages()[2].second).isOk());
  const std::string index = home() + "/drives/work/index.sqlite";
  ASSERT_EQ(pelk::testing::run_command("/usr/bin/sqlite3 '" + index +
                                       "' 'UPDATE schema_floor SET v = 90; PRAGMA user_version = 99;'")
                .status,
            0);
  ASSERT_TRUE(pelk::testing::bare_drive_key(home() + "/drives/work", 'k'));
  const std::string log = platform::Places::for_home(home()).daemon_log();
  // The log already holds lines from the start in SetUp. Reading from this offset keeps only what
  // the daemon says after the index was changed.
  const size_t mark = platform::read_file(log).value_or("").size();
  // Label 1 is the daemon; the SMB server stays stopped, as the refusal needs only the daemon.
  ASSERT_EQ(spine::registerAgent(manager, kSwapAgentLabels[1]).status, 0);
  std::string since;
  ASSERT_TRUE(eventually([&] {
    since = platform::read_file(log).value_or("").substr(mark);
    return since.find("written by a newer PELK Drive") != std::string::npos;
  })) << since;
  EXPECT_EQ(newerIndexDrives(since), std::vector<std::string>{"work"}) << since;
}

}  // namespace
}  // namespace pelk::app::updates
