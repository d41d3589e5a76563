// Keeping a drive mounted, on a clock the test moves and over scripted tools: the failure memo of
// one attempt, the retrying mount, the remount step, every branch of a watch pass, re-validation
// and the liveness check.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "app/spine/mounting/testing/watch_fixture.h"

namespace pelk::mounting {
namespace {

using testing::ScriptedSurroundings;
using testing::spinUntil;

class Keeping : public ::testing::Test, public ScriptedSurroundings {
 protected:
  int32_t awaitCode(const std::function<void(std::function<void(int32_t)>)>& start) {
    std::optional<int32_t> code;
    start([&](int32_t c) { code = c; });
    EXPECT_TRUE(spinUntil([&] { return code.has_value(); }));
    return code.value_or(-9999);
  }
  // Waits for the watch to sleep, then moves the clock to the end of that sleep.
  void nextPass() {
    ASSERT_TRUE(spinUntil([&] { return clock->sleeping() > 0; }));
    clock->advance(clock->untilNextMs());
  }
  void startWatching() {
    smb->watch(cancel, [this] { ended = true; });
    ASSERT_TRUE(spinUntil([&] { return clock->sleeping() > 0; }));
  }

  std::optional<SmbMount> smb{std::in_place, testing::kDriveId, "Work", services()};
  CancelToken cancel = newCancelToken();
  bool ended = false;
};

TEST_F(Keeping, OneAttemptKeepsTheFailureMemoAsTheRulesSay) {
  const struct {
    const char* what;
    bool retrying;
    Answer answer;
    int32_t code;
    std::optional<std::string> failure;
  } cases[] = {
      {"retrying, timed out", true, failing("Operation timed out"), 60, std::nullopt},
      {"not retrying, timed out", false, failing("Operation timed out"), 60,
       "Mount failed: Operation timed out. The SMB server may be busy; press Mount to try again in a moment."},
      {"retrying, refused", true, failing("Connection refused"), 61, std::nullopt},
      {"retrying, a final failure", true, failing("Permission denied", 13), 13, "Mount failed: Permission denied"},
      {"mounted", false, mounted(), 0, std::nullopt},
  };
  for (const auto& c : cases) {
    list(false);
    // A memo left by an earlier eject is cleared at the start of every attempt.
    smb->setFailure({"Not ejected: something", false, true});
    mount_answer = c.answer;
    EXPECT_EQ(awaitCode([&](auto done) { smb->mountOnce(c.retrying, done); }), c.code) << c.what;
    EXPECT_EQ(smb->failure().failure, c.failure) << c.what;
    EXPECT_FALSE(smb->failure().waitsOnAdapter) << c.what;
  }
  // A mount that ends a colour change clears its note.
  list(false);
  smb->setColourNote("Remounting to show the new colour");
  smb->setColourEndsOnMount(true);
  EXPECT_EQ(awaitCode([&](auto done) { smb->mountOnce(true, done); }), 0);
  EXPECT_EQ(smb->colourNote(), "");
  EXPECT_FALSE(smb->colourEndsOnMount());
}

TEST_F(Keeping, ARefusingServerIsTriedEveryHalfSecondForTwentySeconds) {
  mount_answer = failing("Connection refused");
  std::optional<int32_t> code;
  smb->mountRetrying(20000, 500, cancel, [&](int32_t c) { code = c; });
  const int64_t start = clock->nowMs();
  while (!code) {
    ASSERT_TRUE(spinUntil([&] { return code || clock->sleeping() > 0; }));
    if (!code) clock->advance(500);
  }
  EXPECT_EQ(*code, 61);
  // At 0, 0.5, ... 20 s: the deadline is looked at only before a sleep.
  ASSERT_EQ(mount_times_ms.size(), 41u);
  for (size_t i = 0; i < mount_times_ms.size(); ++i) EXPECT_EQ(mount_times_ms[i] - start, int64_t(i) * 500);
  EXPECT_EQ(smb->status(), "Mount failed: Connection refused");
  EXPECT_FALSE(smb->failure().failure);  // retrying leaves the memo clear
}

// The mount entry while a colour change runs: its icon step is held until the test lets it go,
// so the change is pending for as long as the test needs.
class ColourRunning : public Keeping {
 protected:
  ColourRunning() {
    MountServices s = services();
    s.makeIcon = [this](const std::string&, const std::string&) -> std::optional<std::string> {
      std::unique_lock hold(iconLock);
      iconGo.wait(hold, [this] { return iconLetGo; });
      return std::nullopt;
    };
    smb.emplace(testing::kDriveId, "Work", s);
  }
  ~ColourRunning() override { letIconGo(); }
  void letIconGo() {
    {
      std::lock_guard hold(iconLock);
      iconLetGo = true;
    }
    iconGo.notify_all();
  }
  std::mutex iconLock;
  std::condition_variable iconGo;
  bool iconLetGo = false;
};

TEST_F(ColourRunning, TheMountEntryTakesOverAColourChange) {
  const struct {
    const char* what;
    bool mountedFirst;
    bool noteWaitsForMount;
    Answer answer;
    int32_t code;
    int attempts;  // at most; a retrying entry makes more
    bool remountWhenBack;
  } cases[] = {
      {"ejected by the change, the server refusing", false, false, failing("Connection refused"), 61, 41, true},
      {"ejected by the change, mounting", false, false, mounted(), 0, 1, false},
      {"the note only waits for the next mount", false, true, failing("Connection refused"), 61, 1, false},
      {"still mounted", true, false, mounted(), 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mounts_run = 0;
    mount_times_ms.clear();
    list(c.mountedFirst);
    smb->refreshState();
    smb->setRemountWhenAdapterReturns(false);
    smb->startColourChange("Teal");
    ASSERT_EQ(smb->colourPending(), 1);
    // The change is at its icon.
    ASSERT_TRUE(spinUntil([&] { return smb->colourNote() == "Applying Teal\u2026"; }));
    smb->setColourEndsOnMount(c.noteWaitsForMount);
    mount_answer = c.answer;
    std::optional<int32_t> code;
    smb->mountThen([&](int32_t got) { code = got; });
    while (!code) {
      ASSERT_TRUE(spinUntil([&] { return code || clock->sleeping() > 0; }));
      if (!code) clock->advance(500);
    }
    EXPECT_EQ(*code, c.code);
    EXPECT_EQ(*code == 0, smb->mounted()) << "0 exactly when mounted";
    EXPECT_EQ(mounts_run, c.attempts);
    EXPECT_EQ(smb->colourNote(), "") << "the change is cancelled";
    EXPECT_FALSE(smb->colourEndsOnMount());
    EXPECT_EQ(smb->remountWhenAdapterReturns(), c.remountWhenBack);
    // The cancelled change still ends and counts itself down.
    letIconGo();
    ASSERT_TRUE(spinUntil([&] { return smb->colourPending() == 0; }));
    EXPECT_EQ(smb->colourNote(), "") << "the cancelled change leaves the note alone";
    std::lock_guard hold(iconLock);
    iconLetGo = false;
  }
}

// A mount gone before its answer: nothing is called and nothing counts down.
TEST_F(Keeping, AMountGoneFirstCallsNothing) {
  bool called = false;
  smb->mountThen([&](int32_t) { called = true; });
  smb.reset();
  backgroundPool().waitForDone();
  QCoreApplication::processEvents();
  EXPECT_FALSE(called);
}

TEST_F(Keeping, AnActionsMountWithNoColourChangePendingIsOneAttemptWithItsFailureKept) {
  mount_answer = failing("Connection refused");
  EXPECT_EQ(awaitCode([&](auto done) { smb->mountThen(done); }), 61);
  EXPECT_EQ(mounts_run, 1);
  EXPECT_EQ(clock->sleeping(), 0);
  // Unlike the retrying mount, the attempt's failure is what the action's note will say.
  ASSERT_TRUE(smb->failure().failure);
  EXPECT_EQ(*smb->failure().failure, "Mount failed: Connection refused");
}

TEST_F(Keeping, AFinalFailureIsTriedOnceAndACancelEndsASleep) {
  mount_answer = failing("Permission denied", 13);
  EXPECT_EQ(awaitCode([&](auto done) { smb->mountRetrying(20000, 500, cancel, done); }), 13);
  EXPECT_EQ(mounts_run, 1);

  mount_answer = failing("Connection refused");
  std::optional<int32_t> code;
  smb->mountRetrying(20000, 500, cancel, [&](int32_t c) { code = c; });
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(spinUntil([&] { return clock->sleeping() > 0; }));
    clock->advance(500);
  }
  ASSERT_TRUE(spinUntil([&] { return clock->sleeping() > 0; }));
  const int64_t at = clock->nowMs();
  cancel->cancel();
  ASSERT_TRUE(spinUntil([&] { return code.has_value(); }));
  EXPECT_EQ(*code, 61);
  EXPECT_EQ(mounts_run, 4);  // no attempt after the cancel
  EXPECT_EQ(clock->nowMs(), at);
}

TEST_F(Keeping, TheRemountStepActsOnlyForADriveWaitingOnAListeningServer) {
  const struct {
    bool waiting, mounted, listening, acts;
  } cases[] = {{true, false, true, true},  {false, false, true, false}, {true, true, true, false},
               {true, false, false, false}};
  for (const auto& c : cases) {
    list(false);
    const int before = mounts_run;
    smb->setRemountWhenAdapterReturns(c.waiting);
    std::optional<bool> acted;
    smb->remountIfAdapterReturned(c.mounted, c.listening, [&](bool a) { acted = a; });
    ASSERT_TRUE(spinUntil([&] { return acted.has_value(); }));
    EXPECT_EQ(*acted, c.acts);
    EXPECT_EQ(mounts_run - before, c.acts ? 1 : 0);
    EXPECT_EQ(smb->remountWhenAdapterReturns(), c.waiting && !c.acts);
  }
  // A retryable failure of the remount keeps the drive waiting.
  list(false);
  mount_answer = failing("Connection refused");
  smb->setRemountWhenAdapterReturns(true);
  std::optional<bool> acted;
  smb->remountIfAdapterReturned(false, true, [&](bool a) { acted = a; });
  ASSERT_TRUE(spinUntil([&] { return acted.has_value(); }));
  EXPECT_TRUE(smb->remountWhenAdapterReturns());
}

TEST_F(Keeping, AStoppedServerForcesASoftMountOffAndItComesBackOnItsOwn) {
  list(true);
  ASSERT_FALSE(recordSoftMount(places, testing::kDriveId, mountPoint()));
  startWatching();
  EXPECT_EQ(smb->status(), "Mounted");

  listening = Listening::no;
  nextPass();
  ASSERT_TRUE(spinUntil([&] { return clock->sleeping() > 0; }));
  EXPECT_EQ(log.matching(std::string("adapter not listening on 14459; force-unmounting ") + mountPoint()).size(), 1u);
  EXPECT_EQ(unmounts_run, 1);
  // The forced unmount is approved just before it runs.
  EXPECT_EQ(approved, std::vector<std::string>{mountPoint()});
  EXPECT_EQ(approved_before_unmount, std::vector<size_t>{1});
  EXPECT_FALSE(isListed());
  EXPECT_EQ(smb->status(), "Disconnected. It will come back on its own.");
  EXPECT_TRUE(smb->remountWhenAdapterReturns());

  nextPass();  // still away: nothing to force, nothing to mount
  ASSERT_TRUE(spinUntil([&] { return clock->sleeping() > 0; }));
  EXPECT_EQ(mounts_run, 0);

  listening = Listening::yes;
  nextPass();
  ASSERT_TRUE(spinUntil([&] { return clock->sleeping() > 0 && !smb->working(); }));
  EXPECT_EQ(log.matching("adapter is back on 14459; remounting Work").size(), 1u);
  EXPECT_EQ(mounts_run, 1);
  EXPECT_EQ(smb->status(), "Mounted");
  EXPECT_FALSE(smb->remountWhenAdapterReturns());

  cancel->cancel();
  EXPECT_TRUE(spinUntil([&] { return ended; }));
}

TEST_F(Keeping, AServerBackBetweenTheTwoQuestionsIsMountedInTheSamePass) {
  list(true);
  ASSERT_FALSE(recordSoftMount(places, testing::kDriveId, mountPoint()));
  startWatching();
  listening_answers = {Listening::no, Listening::yes};
  nextPass();
  ASSERT_TRUE(spinUntil([&] { return clock->sleeping() > 0 && !smb->working(); }));
  EXPECT_EQ(unmounts_run, 1);
  EXPECT_EQ(mounts_run, 1);
  EXPECT_TRUE(isListed());
  EXPECT_EQ(smb->status(), "Mounted");
}

// The server came back listening on another port: the drive's mount point still holds the old
// port's share, which is not the suite's mount and which nothing serves. It is forced off and the
// drive mounted again from the new port in the same pass; one that will not come off is tried
// again each pass, and a drive simply not mounted is looked at once, not at every pass.
TEST_F(Keeping, AServerBackOnAnotherPortHasTheOldMountTakenOffAndTheDriveMountedAgain) {
  list(true);
  ASSERT_FALSE(recordSoftMount(places, testing::kDriveId, mountPoint()));
  startWatching();
  EXPECT_EQ(smb->status(), "Mounted");

  ASSERT_TRUE(platform::replace_file(platform::join(places.smbFolder(), "port"), "14460"));
  {
    std::lock_guard hold(lock);
    listed.clear();
    listed_elsewhere = {mountPoint()};
  }
  unmount_answer = {32, ""};
  nextPass();
  ASSERT_TRUE(spinUntil([&] { return clock->sleeping() > 0 && !smb->working(); }));
  EXPECT_EQ(log.matching(mountPoint() +
                         " holds a share the adapter no longer serves (it listens on 14460 now); force-unmounting it")
                .size(),
            1u);
  EXPECT_EQ(smb->status(), "Disconnected, and the drive could not be released. Collect diagnostics.");
  EXPECT_EQ(mounts_run, 0);

  unmount_answer = {0, ""};
  nextPass();
  ASSERT_TRUE(spinUntil([&] { return clock->sleeping() > 0 && !smb->working(); }));
  EXPECT_EQ(unmounts_run, 2);
  EXPECT_EQ(approved, (std::vector<std::string>{mountPoint(), mountPoint()}));
  EXPECT_EQ(log.matching("adapter is back on 14460; remounting Work").size(), 1u);
  EXPECT_EQ(mounts_run, 1);
  EXPECT_TRUE(isListed());
  EXPECT_EQ(smb->status(), "Mounted");
}

TEST_F(Keeping, ADriveNotMountedIsLookedAtForAMountLeftOnAnotherPortOnce) {
  startWatching();
  for (int pass = 0; pass < 3; ++pass) {
    nextPass();
    ASSERT_TRUE(spinUntil([&] { return clock->sleeping() > 0; }));
  }
  std::lock_guard hold(lock);
  EXPECT_EQ(elsewhere_asked, 1);
  EXPECT_EQ(unmounts_run, 0);
}

TEST_F(Keeping, AForcedUnmountThatFailsIsTriedAgainNextPass) {
  list(true);
  ASSERT_FALSE(recordSoftMount(places, testing::kDriveId, mountPoint()));
  unmount_answer = {32, ""};
  listening = Listening::no;
  startWatching();
  EXPECT_EQ(smb->status(), "Disconnected, and the drive could not be released. Collect diagnostics.");
  EXPECT_EQ(log.matching("force unmount after adapter death failed: exit 32").size(), 1u);
  unmount_answer = {1, "umount: target is busy"};
  nextPass();
  ASSERT_TRUE(spinUntil([&] { return clock->sleeping() > 0; }));
  EXPECT_EQ(log.matching("force unmount after adapter death failed: umount: target is busy").size(), 1u);
  EXPECT_EQ(unmounts_run, 2);  // one in each pass
  EXPECT_FALSE(smb->remountWhenAdapterReturns());
}

TEST_F(Keeping, AMountWithoutASoftRecordIsNeverForcedOff) {
  list(true);
  listening = Listening::no;
  startWatching();
  for (int pass = 0; pass < 3; ++pass) {
    nextPass();
    ASSERT_TRUE(spinUntil([&] { return clock->sleeping() > 0; }));
    EXPECT_EQ(smb->status(),
              "Not connected. Hard mount from an earlier version; unmounting it wedges the kernel. Reboot to clear it; "
              "the next mount is soft.");
  }
  EXPECT_EQ(log.matching(std::string("adapter not listening on 14459 under a HARD mount at ") + mountPoint() +
                         "; leaving it alone")
                .size(),
            4u);  // the first pass's and three more
  EXPECT_EQ(unmounts_run, 0);
  EXPECT_TRUE(isListed());
}

TEST_F(Keeping, AConnectThatTimesOutForcesNothing) {
  list(true);
  ASSERT_FALSE(recordSoftMount(places, testing::kDriveId, mountPoint()));
  listening = Listening::unsure;
  startWatching();
  nextPass();
  ASSERT_TRUE(spinUntil([&] { return clock->sleeping() > 0; }));
  EXPECT_EQ(unmounts_run, 0);
  EXPECT_EQ(smb->status(), "Mounted");
  // Nor does an unsure answer count as the server being back.
  list(false);
  smb->setRemountWhenAdapterReturns(true);
  nextPass();
  ASSERT_TRUE(spinUntil([&] { return clock->sleeping() > 0; }));
  EXPECT_EQ(mounts_run, 0);
}

TEST_F(Keeping, ARefusedEjectsLineGoesOnceTheServerAnswers) {
  list(true);
  answers = false;
  smb->setFailure({"Not ejected: PELK DRIVE stopped answering.", true, true});
  startWatching();
  EXPECT_EQ(smb->status(), "Not ejected: PELK DRIVE stopped answering.");
  answers = true;
  nextPass();
  ASSERT_TRUE(spinUntil([&] { return clock->sleeping() > 0; }));
  EXPECT_EQ(log.matching("Work: PELK Drive answers again; clearing the refused Eject's line").size(), 1u);
  EXPECT_EQ(smb->failure(), (MountFailureMemo{std::nullopt, true, false}));
  EXPECT_EQ(smb->status(), "Mounted");
}

TEST_F(Keeping, ReValidationRunsOncePerTwoSeconds) {
  list(true);
  smb->refreshState();
  smb->revalidate("wake from sleep");
  EXPECT_TRUE(smb->revalidating());
  ASSERT_TRUE(spinUntil([&] { return !smb->revalidating(); }));
  clock->advance(1500);
  smb->revalidate("a network change");
  EXPECT_FALSE(smb->revalidating());
  clock->advance(600);  // 2.1 s after the first
  smb->revalidate("a network change");
  ASSERT_TRUE(spinUntil([&] { return !smb->revalidating(); }));
  EXPECT_EQ(log.matching("Work: re-validating after ").size(), 2u);
  // Each asked the daemon to probe every drive again, with the one byte 0x01.
  EXPECT_EQ(daemon.bodies(app::DaemonOp::reach), (std::vector<app::Bytes>{{0x01}, {0x01}}));
  EXPECT_EQ(liveness_asked, 2);
  EXPECT_EQ(smb->liveness().toStdString(), "Mount answered in 1.2 ms");
}

TEST_F(Keeping, TheLivenessCheckOfEachState) {
  list(false);
  smb->refreshState();
  bool done = false;
  smb->checkLivenessThen([&] { done = true; });
  EXPECT_TRUE(done);  // nothing mounted: no query
  EXPECT_EQ(liveness_asked, 0);
  EXPECT_EQ(smb->liveness().toStdString(), "Not mounted");

  list(true);
  smb->refreshState();
  liveness = MountLiveness::Outcome::silent(5);
  done = false;
  smb->checkLivenessThen([&] { done = true; });
  ASSERT_TRUE(spinUntil([&] { return done; }));
  EXPECT_TRUE(smb->notAnswering());
  EXPECT_EQ(smb->liveness().toStdString(), "Mount did not answer in 5 s");
  EXPECT_EQ(log.matching("Work: the mount did not answer a directory query in 5 s").size(), 1u);

  liveness = MountLiveness::Outcome::cannotRun("No such file or directory");
  done = false;
  smb->checkLivenessThen([&] { done = true; });
  ASSERT_TRUE(spinUntil([&] { return done; }));
  EXPECT_FALSE(smb->notAnswering());
  EXPECT_EQ(smb->liveness().toStdString(), "Could not check the mount (No such file or directory)");
}

}  // namespace
}  // namespace pelk::mounting
