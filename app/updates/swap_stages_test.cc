// The swap's stages over scripted seams: two drives' real SmbMounts over scripted mount tools and
// eject checks, scripted agents, a scripted port, and a clock that moves only when the test moves
// it, so the 10 s and 60 s waits are walked through without waiting for them.
#include "app/updates/swap_stages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <set>

#include "app/spine/mounting/testing/watch_fixture.h"
#include "app/updates/installer_jobs.h"
#include "app/updates/manager_agents.h"
#include "platform/files.h"

namespace pelk::app::updates {
namespace {

using mounting::testing::spinUntil;
// The id of the second drive, Design; the first, Work, uses the shared kDriveId.
constexpr const char* kSecondId = "01hzx3q9k7abcdefghjkmnpqrt";

// The agents as the test scripts them; asked from pool threads.
class ScriptedAgents final : public SwapAgents {
 public:
  desktop::ProcessOutcome bootOut(const std::string& label) override {
    std::lock_guard hold(lock);
    calls.push_back("bootout " + label);
    auto it = bootouts.find(label);
    // A label with no scripted outcome stops cleanly with exit 0, so a test scripts only the exits
    // it cares about.
    return it == bootouts.end() ? desktop::ProcessOutcome{0, ""} : it->second;
  }
  bool stillRunning(const std::string& label) override {
    std::lock_guard hold(lock);
    return still.contains(label);
  }
  bool running(const std::string& label) override {
    std::lock_guard hold(lock);
    // Two ways to be up: by time, for both agents at once, or by label. With runsFrom at 10,000, a
    // clockMs of 9,999 says no and 10,000 says yes; with runsFrom unset, only the labels in up
    // count.
    return (runsFrom && clockMs >= *runsFrom) || up.contains(label);
  }
  void load(const std::string& label) override {
    std::lock_guard hold(lock);
    calls.push_back("load " + label);
  }
  void dropEjectHold() override { calls.push_back("drop hold"); }
  void takeEjectHold() override { calls.push_back("take hold"); }

  // Guards the script and the call list, since the stages ask from pool threads while the test's
  // thread sets them.
  std::mutex lock;
  // Loads, stops and hold changes go into one list, so a test can check the order between them and
  // not just that they happened.
  std::vector<std::string> calls;
  std::map<std::string, desktop::ProcessOutcome> bootouts;
  // Labels the manager still has after a stop. Kept apart from up, which answers the different
  // question asked after a reload.
  std::set<std::string> still;
  std::set<std::string> up;
  // Both run once the test's clock, as the test tells it here, reads this.
  std::optional<int64_t> runsFrom;
  // Does not follow the real test clock by itself; a test that uses runsFrom has to copy the time
  // in before advancing.
  int64_t clockMs = 0;
};

// Two real SmbMounts, Work then Design, behind scripted tools. The switches below are read when a
// seam is called, so a test can change them after SetUp and the stages see the new value on their
// next question.
class Stages : public ::testing::Test, public mounting::testing::ScriptedSurroundings {
 protected:
  void SetUp() override {
    setShares({{mounting::testing::kDriveId, "Work"}, {kSecondId, "Design"}});
    // The order is relied on: mounts[0] is Work and mounts[1] is Design, and outcomes list the
    // drives in that order.
    for (const auto& [id, share] : {std::pair{mounting::testing::kDriveId, "Work"}, std::pair{kSecondId, "Design"}}) {
      mounts.push_back(std::make_unique<mounting::SmbMount>(id, share, ejectServices()));
    }
    SwapStageWorld w;
    // Returning null is how the stages learn that there is no daemon to ask.
    w.daemon = [this]() -> const DaemonRequesting* { return withDaemon ? &daemon : nullptr; };
    w.drives = [this] {
      std::vector<mounting::SmbMount*> out;
      for (auto& m : mounts) out.push_back(m.get());
      return out;
    };
    // The answer is minted for one share and for the installUpdate action. No answer at all stands
    // for an eject that was not authorised.
    w.ejectAnswer = [this](const std::string& share) -> std::optional<spine::SafeguardAnswer> {
      if (!authorised) return std::nullopt;
      return spine::mintAnswer(spine::Safeguard::Kind::Eject, spine::Safeguard::Action::installUpdate, share);
    };
    w.agents = [this] { return agents; };
    w.portAnswers = [this] { return port.load(); };
    w.copy = copyDir.path() + "/pelkDrive";
    w.uid = ::getuid();
    w.clock = clock;
    w.addLine = [this](const std::string& line) { lines.push_back(line); };
    stages = std::make_unique<SwapStages>(std::move(w));
  }
  void TearDown() override {
    // Order matters: the stages are dropped, then pool work still using the mounts or this
    // fixture's seams is waited for, then results it posted to this thread are delivered, all
    // while the members still exist.
    stages.reset();
    mounting::backgroundPool().waitForDone();
    QCoreApplication::processEvents();
  }

  // Starts from the common scripted services and replaces those an eject consults. Each check
  // passes except for the drive at heldPath, which has an open file and a busy unmount.
  mounting::MountServices ejectServices() {
    auto s = services();
    s.writeProbe = [](const std::string&) { return mounting::WriteProbe{mounting::WriteProbe::Kind::ok, {}}; };
    s.holders = [this](const std::string& path) -> std::optional<std::vector<mounting::OpenFileHolder>> {
      std::lock_guard hold(lock);
      // One holder, tail with notes.txt open; its names reappear word for word in the refusal that
      // the eject test expects.
      if (heldPath == path) return std::vector<mounting::OpenFileHolder>{{"tail", "notes.txt", 42, false}};
      return std::vector<mounting::OpenFileHolder>{};
    };
    s.quietMoment = [](const std::string&) {
      return mounting::EjectQuiet::Quiet{mounting::EjectQuiet::Quiet::Kind::quiet, 0.1, 0, {}};
    };
    s.unmount = [this](const std::string& path, desktop::Bounded::LateEnding) -> std::optional<desktop::ProcessOutcome> {
      std::lock_guard hold(lock);
      if (path == heldPath) return desktop::ProcessOutcome{32, "umount: " + path + ": target is busy."};
      // Taking the path off the list makes the mount table agree with the successful unmount, so
      // the drive then reads as not mounted.
      std::erase(listed, path);
      return desktop::ProcessOutcome{0, ""};
    };
    s.lettingGo = [](const std::string&) { return false; };
    return s;
  }

  // Mount points are named by drive id, not by share name, so heldPath has to be built from the
  // id.
  std::string pointOf(const std::string& id) const { return mountRoot() + "/" + id; }

  // Runs the stage to its end, moving the clock on whenever all that is left is a sleep on it.
  StageOutcome run(const StageRun& stage) {
    std::optional<StageOutcome> got;
    stage([&](StageOutcome o) { got = std::move(o); });
    while (!got) {
      // Ends on an answer or on a stage asleep on the clock. Neither within the spin's limit means
      // a stuck stage, and the loop gives up rather than hanging.
      if (!spinUntil([&] { return got.has_value() || clock->sleeping() > 0; })) break;
      // The answer may have arrived in the same spin as a sleep; the clock is then left alone, so
      // the elapsed times that tests measure stay exact.
      if (!got) clock->advance(clock->untilNextMs());
    }
    EXPECT_TRUE(got.has_value()) << "the stage never answered";
    return got.value_or(StageOutcome::failed("no answer"));
  }
  int32_t mountNow(mounting::SmbMount& m) {
    std::optional<int32_t> code;
    m.mountOnce(false, [&](int32_t c) { code = c; });
    EXPECT_TRUE(spinUntil([&] { return code.has_value(); }));
    // -1 stands for no answer, so a mount that never reports can't be mistaken for exit 0.
    return code.value_or(-1);
  }
  // Returns void because gtest's ASSERT macros need it; mountNow returns a value and so uses
  // EXPECT.
  void mountBoth() {
    for (auto& m : mounts) ASSERT_EQ(mountNow(*m), 0) << m->status();
    ASSERT_TRUE(mounts[0]->mountPath() && mounts[1]->mountPath());
  }

  pelk::testing::TempDir copyDir{"copy"};
  std::vector<std::unique_ptr<mounting::SmbMount>> mounts;
  std::shared_ptr<ScriptedAgents> agents = std::make_shared<ScriptedAgents>();
  // Atomic, as the seam may read it from another thread while the test sets it.
  std::atomic<bool> port{false};
  bool withDaemon = true;
  bool authorised = true;
  // Empty means that no drive is held, as no mount point has an empty path.
  std::string heldPath;
  std::vector<std::string> lines;
  std::unique_ptr<SwapStages> stages;
};

// An empty eject is a success, and the remount that follows has nothing to do and succeeds as
// well; the update is not held up by having no drives.
TEST_F(Stages, NothingMountedEjectsNothingAndRemountsNothing) {
  EXPECT_EQ(run(stages->preparationStages()[1].second), StageOutcome::ok("no drive was mounted"));
  EXPECT_TRUE(stages->ejected().empty());
  EXPECT_EQ(run(stages->restoreStage(SwapStage::remount)), StageOutcome::ok("nothing had been ejected"));
}

TEST_F(Stages, OneOfTwoDrivesRefusingKeepsItsSentenceAndOnlyTheOtherIsEjected) {
  mountBoth();
  // Only Design is held. Work is still ejected and remembered although the stage as a whole fails,
  // so a later put-back knows what to mount again.
  heldPath = pointOf(kSecondId);
  const auto outcome = run([this](StageDone d) { stages->ejectMountedDrives(std::move(d)); });
  EXPECT_EQ(outcome, StageOutcome::failed(
                         "Design is still mounted: Not ejected: tail (notes.txt) still has files open. Close them and "
                         "try again."));
  ASSERT_EQ(stages->ejected().size(), 1u);
  EXPECT_EQ(stages->ejected()[0]->share(), "Work");

  heldPath.clear();
  // The retry names only Design, because Work is no longer mounted. The ejected list adds up
  // across calls: one drive after the first, two after the second.
  EXPECT_EQ(run([this](StageDone d) { stages->ejectMountedDrives(std::move(d)); }), StageOutcome::ok("ejected Design"));
  EXPECT_EQ(stages->ejected().size(), 2u);
}

// Authorisation is settled before any unmount, so a refusal leaves both drives mounted and nothing
// on the ejected list.
TEST_F(Stages, AnEjectThatIsNotAuthorisedTouchesNoDrive) {
  mountBoth();
  authorised = false;
  EXPECT_EQ(run([this](StageDone d) { stages->ejectMountedDrives(std::move(d)); }),
            StageOutcome::failed("the eject could not be authorised; nothing was ejected"));
  EXPECT_TRUE(mounts[0]->mountPath() && mounts[1]->mountPath());
  EXPECT_TRUE(stages->ejected().empty());
}

// Exit 3 is read as no such job and counts as stopped, as 0 does. Other exits fail the stage with
// the tool's text trimmed and in brackets: 1 with " Access denied \n" gives "exited 1 (Access
// denied)", while 4 with no text gives just "exited 4".
TEST_F(Stages, TheBootoutTakesNoSuchJobAsStoppedAndReportsAnyOtherExit) {
  const struct {
    const char* name;
    desktop::ProcessOutcome smb, daemon;
    StageOutcome outcome;
  } cases[] = {
      {"3 and 0", {3, "Unit pelkos-smb.service does not exist."}, {0, ""},
       StageOutcome::ok("booted out com.omberlux.pelkos.smb, com.omberlux.pelkos.daemon and dropped the eject hold")},
      {"1 with a reason, then 4 without", {1, " Access denied \n"}, {4, ""},
       StageOutcome::failed("com.omberlux.pelkos.smb: systemctl disable exited 1 (Access denied); "
                            "com.omberlux.pelkos.daemon: systemctl disable exited 4")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so calls from the case before would otherwise spoil the order
    // check.
    agents->calls.clear();
    agents->bootouts = {{kSwapAgentLabels[0], c.smb}, {kSwapAgentLabels[1], c.daemon}};
    EXPECT_EQ(run([this](StageDone d) { stages->bootOutAgents(std::move(d)); }), c.outcome);
    // The hold goes first, and the daemon is booted out whatever happened to the SMB server.
    EXPECT_EQ(agents->calls, (std::vector<std::string>{"drop hold", "bootout com.omberlux.pelkos.smb",
                                                       "bootout com.omberlux.pelkos.daemon"}));
  }
}

// asBootout turns the various ways of saying that there is no such unit into the single status 3
// that the stop stage accepts; the rest keep their own status. Text alone does not decide: "No
// such file or directory" ends both the supervisor's "not running" message, which becomes 3, and
// the tool's failure to start, which stays -1.
TEST(ManagerAgentsTest, AStopOfAnAgentTheManagerDoesNotHaveReadsAsNoSuchJob) {
  const struct {
    const char* name;
    desktop::ProcessOutcome unregistered;
    int32_t status;
  } cases[] = {
      {"stopped", {0, ""}, 0},
      {"systemctl, no unit file", {1, "Failed to disable unit: Unit file pelkos-smb.service does not exist."}, 3},
      {"systemctl, not loaded", {5, "Unit pelkos-smb.service not loaded."}, 3},
      {"our supervisor, no such unit", {1, "Unit pelkos-smb.service does not exist."}, 3},
      {"our supervisor, none running", {1, "pelkos-supervisor is not running: connect: No such file or directory"}, 3},
      {"refused", {1, "Access denied"}, 1},
      {"the tool cannot start", {-1, "No such file or directory"}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(asBootout(c.unregistered).status, c.status);
  }
}

// The first check comes before any sleep, so agents already gone cost 0 ms. Whatever remains is
// asked about again until 10 s have passed, and the outcome is then undetermined rather than
// failed, listing the agents before the port.
TEST_F(Stages, ConfirmingTheStopWaitsTenSecondsForWhatIsStillThere) {
  const struct {
    const char* name;
    std::set<std::string> still;
    bool port;
    StageOutcome outcome;
    int64_t tookMs;
  } cases[] = {
      {"both gone", {}, false,
       StageOutcome::ok("systemd has no job for either agent and nothing answers on port 14459"), 0},
      {"a port still answering", {}, true,
       StageOutcome::undetermined("after 10 s: something still answers on port 14459"), 10'000},
      {"the daemon still there, and the port", {kSwapAgentLabels[1]}, true,
       StageOutcome::undetermined(
           "after 10 s: systemd still has com.omberlux.pelkos.daemon; something still answers on port 14459"),
       10'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    agents->still = c.still;
    port = c.port;
    const int64_t from = clock->nowMs();
    EXPECT_EQ(run([this](StageDone d) { stages->confirmAgentsStopped(std::move(d)); }), c.outcome);
    // The clock is not reset between cases, so the time is measured from the start of each one.
    EXPECT_EQ(clock->nowMs() - from, c.tookMs);
  }
}

TEST_F(Stages, ReloadingTakesTheHoldAndAcceptsAgentsBackAtTheLastCheck) {
  // Running only from 10 s on: the check after the deadline still finds them.
  const int64_t from = clock->nowMs();
  // Set exactly on the deadline: a stage that gave up at 10 s without one more look would fail
  // here.
  agents->runsFrom = from + 10'000;
  std::optional<StageOutcome> got;
  // Driven by hand instead of through run(), which would advance the clock without telling the
  // scripted agents the new time.
  stages->reloadAgents([&](StageOutcome o) { got = o; });
  while (!got) {
    ASSERT_TRUE(spinUntil([&] { return got.has_value() || clock->sleeping() > 0; }));
    if (got) break;
    {
      std::lock_guard hold(agents->lock);
      // The wake-up time is written before the clock is advanced, because advancing releases the
      // sleeping stage and its check may then run at once on another thread. At the last step
      // clockMs is from + 10,000, which meets runsFrom.
      agents->clockMs = clock->nowMs() + clock->untilNextMs();
    }
    clock->advance(clock->untilNextMs());
  }
  EXPECT_EQ(*got, StageOutcome::ok("both agents are loaded again"));
  EXPECT_EQ(clock->nowMs() - from, 10'000);
  // The hold is taken before either agent is loaded, the mirror of the stop, which drops it first.
  EXPECT_EQ(agents->calls, (std::vector<std::string>{"take hold", "load com.omberlux.pelkos.smb",
                                                     "load com.omberlux.pelkos.daemon"}));

  // One never back: named, with where to go.
  agents->runsFrom.reset();
  // Only the SMB server is up, so only the daemon may be named in the failure.
  agents->up = {kSwapAgentLabels[0]};
  EXPECT_EQ(run([this](StageDone d) { stages->reloadAgents(std::move(d)); }),
            StageOutcome::failed("systemd is not running com.omberlux.pelkos.daemon; use Reconnect under Support, or "
                                 "relaunch pelkDrive"));
}

TEST_F(Stages, RemountingLeavesAServerThatRefusesToTheAutomaticRemountAndReportsAFinalError) {
  mountBoth();
  // Fills the ejected list with Work at 0 and Design at 1, which the remounts below pick out one
  // at a time.
  ASSERT_EQ(run([this](StageDone d) { stages->ejectMountedDrives(std::move(d)); }).kind, StageOutcome::Kind::ok);
  ASSERT_EQ(stages->ejected().size(), 2u);

  // Refused for the whole minute: flagged, no problem line, named as coming back.
  mount_answer = failing("Connection refused");
  const int64_t from = clock->nowMs();
  const auto refused = run([this](StageDone d) {
    stages->remountEjected({stages->ejected()[0]}, kRemountBudgetMs, std::move(d));
  });
  // A refused connection is treated as passing, so the stage still succeeds. The list of remounted
  // drives is empty here, which leaves nothing between "remounted" and the semicolon.
  EXPECT_EQ(refused, StageOutcome::ok("remounted ; coming back on their own once ready: Work"));
  EXPECT_GE(clock->nowMs() - from, kRemountBudgetMs);
  // This flag hands the drive over to the automatic remount once the stage has stopped trying.
  EXPECT_TRUE(stages->ejected()[0]->remountWhenAdapterReturns());

  // Permission denied: a final error, with the mount's own sentence.
  mount_answer = failing("Permission denied", 13);
  // Unlike a refused connection, this fails the stage and gives the mount's exit status and text.
  EXPECT_EQ(run([this](StageDone d) { stages->remountEjected({stages->ejected()[1]}, kRemountBudgetMs, std::move(d)); }),
            StageOutcome::failed("Design: mount exited 13 (Mount failed: Permission denied)"));

  // The server answering again: the put-back's step mounts both, the flagged one too.
  mount_answer = mounted();
  // The restore step works from the stages' own ejected list. The two direct calls above were
  // given lists of their own and left that one whole, so both drives are named.
  EXPECT_EQ(run(stages->restoreStage(SwapStage::remount)), StageOutcome::ok("remounted Work, Design"));
  EXPECT_TRUE(mounts[0]->mountPath() && mounts[1]->mountPath());
}

TEST_F(Stages, APreparationStageIsNoRestoreStep) {
  for (auto stage : kPreparationOrder) {
    SCOPED_TRACE(stageName(stage));
    EXPECT_EQ(run(stages->restoreStage(stage)),
              StageOutcome::failed(std::string(stageName(stage)) + " is a preparation stage, not a restore step"));
  }
  // The prepared list keeps kPreparationOrder, which is what lets tests pick stages by index.
  const auto prepared = stages->preparationStages();
  ASSERT_EQ(prepared.size(), kPreparationOrder.size());
  for (size_t i = 0; i < prepared.size(); ++i) EXPECT_EQ(prepared[i].first, kPreparationOrder[i]);
}

TEST_F(Stages, AStepKeptAfterItsStagesHaveGoneTouchesNothing) {
  mountBoth();
  // Both steps are taken while the stages exist and run after they are gone. They must notice this
  // themselves, since a caller can keep a step longer than its controller.
  auto eject = stages->preparationStages()[1].second;
  auto reload = stages->restoreStage(SwapStage::restartAgents);
  stages.reset();
  // Undetermined, not failed: the step did nothing and can't say how things stand.
  EXPECT_EQ(run(eject), StageOutcome::undetermined("the update controller is gone"));
  EXPECT_EQ(run(reload), StageOutcome::undetermined("the update controller is gone"));
  EXPECT_TRUE(mounts[0]->mountPath() && mounts[1]->mountPath());
  EXPECT_TRUE(agents->calls.empty());
}

TEST_F(Stages, QuiesceReadsTheSavingHoldsAndSaysWhenNoDaemonCanBeAsked) {
  daemon.set(DaemonOp::saving, Bytes{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 9});
  EXPECT_EQ(run(stages->preparationStages()[0].second),
            StageOutcome::failed("1 save still in flight; try again in a moment"));
  // A reply of 5 bytes is too short to parse. It must not pass as nothing being saved, so the
  // outcome is undetermined and one line gives the length.
  daemon.set(DaemonOp::saving, Bytes{0, 0, 0, 1, 0});
  EXPECT_EQ(run(stages->preparationStages()[0].second).kind, StageOutcome::Kind::undetermined);
  // Exactly one line: the reply that parsed before it added none.
  EXPECT_EQ(lines, std::vector<std::string>{"quiesce: OP_SAVING reply did not parse (5 bytes)"});
  withDaemon = false;
  EXPECT_EQ(run(stages->preparationStages()[0].second),
            StageOutcome::undetermined("no app group container, so the daemon could not be asked"));
}

TEST_F(Stages, TheWaitingStagedBuildIsRemovedUnlessAnotherAccountOwnsIt) {
  // The two folders where a staged build may wait, both derived from the path of the installed
  // copy.
  const auto [download, staged] = installerJobLabels(copyDir.path() + "/pelkDrive");
  EXPECT_EQ(run(stages->restoreStage(SwapStage::cancelInstaller)), StageOutcome::ok("no staged build was waiting"));
  ASSERT_TRUE(platform::make_private_folder(staged).ok());
  ASSERT_TRUE(platform::replace_file(staged + "/manifest", "x").ok());
  // The folder is removed together with the manifest inside it, and an ordinary removal adds no
  // line.
  EXPECT_EQ(run(stages->restoreStage(SwapStage::cancelInstaller)), StageOutcome::ok("removed " + staged));
  EXPECT_NE(::access(staged.c_str(), F_OK), 0);
  EXPECT_TRUE(lines.empty());

  // Owned by another account (as root's staging for a copy under /opt would be).
  ASSERT_TRUE(platform::make_private_folder(download).ok());
  // Passing the test's uid plus one makes a folder it owns look like another account's, so the
  // case needs neither root nor a second user.
  const auto other = removeLeftoverInstallerJobs(copyDir.path() + "/pelkDrive", ::getuid() + 1);
  EXPECT_EQ(other, StageOutcome::failed(
                       "a staged build may still be exchanged for this copy later: " + download +
                       " is waiting in the system domain (an update staged with administrator rights), which this app "
                       "cannot remove; an administrator must run `sudo rm -rf " + download +
                       "` before this app next quits"));
  // The refusal is more than a message: the folder is still there afterwards.
  EXPECT_EQ(::access(download.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace pelk::app::updates
