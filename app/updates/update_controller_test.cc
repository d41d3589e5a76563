/*
 * Drives a real UpdateController through checks, swaps, put-backs, relaunches, take-overs and
 * quits, with the world around it scripted. The fixture's make() wires a controller to a fake
 * updater, a manual clock, a defaults file in a temporary directory and a ScriptedWorld whose
 * stages record that they ran and then answer. Unheld stages answer inside the call that starts
 * them, so a swap runs to its end before the triggering call returns; a test that wants to look
 * halfway holds one stage and answers it later. Controllers made in the same test share that
 * world, updater state, offer and defaults, which is why looping tests reset what they use before
 * the next case.
 */
#include "app/updates/update_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <future>
#include <map>
#include <set>

#include "app/account/testing/qt_loop.h"
#include "app/updates/testing/fake_update_source.h"
#include "app/updates/testing/manual_update_clock.h"
#include "app/updates/update_offer_model.h"
#include "platform/desktop/defaults.h"
#include "platform/desktop/testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::app::updates {
namespace {

// The 10 is the build's size in bytes, which the download test turns into fractions: 4 received
// gives 0.4, and 6 more gives 1.0. The paragraph markup in the notes is there so the offer's plain
// summary can be seen to drop it.
const FeedItem kItem{"1.5", "2", "<p>Saves land faster.</p>", "https://updates.example/b.tar.gz", 10,
                     std::string(64, 'a')};

// What the take-over question's answer carries; its check is scripted to know only this token.
const spine::SafeguardAnswer kTakeOverAnswer{spine::Safeguard::Action::reconnectIdle, {7, 9}, {}};

// The default "why" appears in no expected status, so a test whose expected sentence quotes the
// description has to pass its own.
UpdateError errorOf(int code, std::string description = "why") {
  UpdateError e;
  e.code = code;
  e.description = std::move(description);
  return e;
}

// Stages that answer what the test scripted for them, in the order they ran; a stage scripted as
// held waits until the test answers it.
struct ScriptedWorld {
  // Keyed by stage, not by run: a stage that runs twice, such as cancelInstaller in a take-over,
  // gives the same answer both times. A stage with no entry answers ok.
  std::map<SwapStage, StageOutcome> outcomes;
  // Looked at before outcomes, so a held stage ignores its scripted outcome and takes the one the
  // test passes to waiting.
  std::set<SwapStage> held;
  // A stage is added as it starts, so one that is held is already in the list while it waits.
  std::vector<SwapStage> ran;
  // There is one slot, so hold one stage at a time. Calling it resumes the sequence inside the
  // call, up to the end or the next held stage.
  std::function<void(StageOutcome)> waiting;
  std::vector<EjectedDrive> ejects;  // what the eject stage unmounts
  // ejected grows as the eject stage runs and empties through forgetEjected. owedDrives is not
  // worked out from it or from mountedIDs: a test sets it by hand, and it stays set.
  std::vector<EjectedDrive> ejected, owedDrives;
  std::vector<std::string> handedOver;
  // Empty until a hand-over happens. Calling it plays an exchange that did not take place, with
  // the reason.
  std::function<void(std::string)> refuse;
  int ungatedRestarts = 0;
  // No value means that checkRemount was not called, which differs from a call with an empty
  // lead-in.
  std::optional<std::string> remountLeadIn;
  std::set<std::string> mountedIDs;
  int removals = 0;  // read only after the removal answered
  // When set, the removal at quit waits for it.
  std::shared_ptr<std::promise<void>> removalHeld;

  // The returned stage captures this, so the ScriptedWorld must outlive the controller that runs
  // it. Preparation and put-back stages both come from here, so either kind can be held or made to
  // fail.
  Stage stage(SwapStage s) {
    return {s, [this, s](std::function<void(StageOutcome)> done) {
              ran.push_back(s);
              // Done before the held check and before the outcome is looked up, so an eject that
              // waits or fails has still unmounted its drives, as a partly failed eject could.
              if (s == SwapStage::eject) ejected.insert(ejected.end(), ejects.begin(), ejects.end());
              if (held.contains(s)) {
                waiting = std::move(done);
                return;
              }
              auto it = outcomes.find(s);
              // Answers before run returns, so a chain of unheld stages completes in one call and
              // the tests can check its result with no event loop.
              done(it == outcomes.end() ? StageOutcome::ok(std::string(stageName(s)) + " fine") : it->second);
            }};
  }
  // The callbacks point at this object and do not copy its state. Assigning a fresh value to the
  // fixture's world keeps the address, so controllers made earlier see the reset lists and scripts
  // too.
  SwapWorld world() {
    SwapWorld w;
    w.preparationStages = [this] {
      std::vector<Stage> out;
      for (auto s : kPreparationOrder) out.push_back(stage(s));
      return out;
    };
    w.restoreStage = [this](SwapStage s) { return stage(s); };
    w.ejected = [this] { return ejected; };
    w.forgetEjected = [this] { ejected.clear(); };
    w.owed = [this] { return owedDrives; };
    w.mounted = [this](const std::string& id) { return mountedIDs.contains(id); };
    // Returns without answering, which by the SwapWorld contract means the exchange went ahead.
    // The test process does not end as the real one would, so the controller stays in its
    // handed-over phase for the test to examine.
    w.handOver = [this](const std::string& staged, std::function<void(std::string)> refused) {
      handedOver.push_back(staged);
      refuse = std::move(refused);
    };
    w.restartAgentsUngated = [this] { ++ungatedRestarts; };
    w.removeWaitingInstaller = [this] {
      ++removals;
      // A promise gives out its future once, and a second get_future throws, so a test that sets
      // removalHeld can have one removal per promise.
      if (removalHeld) removalHeld->get_future().wait();
      return StageOutcome::ok("no staged build was waiting");
    };
    // Answers at once with the lead-in plus a fixed tail, so a test can tell that the status came
    // through this callback: "Updated to 1.5" becomes "Updated to 1.5; drive back".
    w.checkRemount = [this](const SwapMarker&, const std::string& leadIn, std::function<void(std::string)> status) {
      remountLeadIn = leadIn;
      status(leadIn + "; drive back");
    };
    return w;
  }
};

// The members are public because the case tables hold lambdas that reach them through an
// UpdateControllerTest reference; a derived test class could not use protected members that way.
class UpdateControllerTest : public ::testing::Test {
 public:
  UpdateControllerTest() {
    account::testing::guiApp();
    UpdateOfferServices o;
    o.clock = clock;
    // Answers on the spot with a clear reading, so no test has to wait for one.
    o.read = [](QObject*, std::function<void(UpdateWaitReading)> done) { done(UpdateWaitReading::clearReading()); };
    offer = std::make_unique<UpdateOfferModel>(std::move(o));
  }
  // Reads build and version at the time of the call, so a test must set them first. Without a
  // source the controller has no updater, which is the state of a copy with no feed set.
  std::unique_ptr<UpdateController> make(bool withSource = true) {
    UpdateControllerServices s;
    s.clock = clock;
    s.defaults = &defaults;
    s.offer = offer.get();
    // The controller owns this wrapper, while the state behind it is shared with the fixture. That
    // lets a test answer the callbacks and change busy or lastCheck after the controller has been
    // made.
    if (withSource) s.source = std::make_unique<testing::FakeUpdateSource>(source);
    s.world = world.world();
    s.build = build;
    s.version = version;
    s.copy = "/home/a/.local/opt/pelkDrive";
    // Both the action and the token must match, so an answer for the right action with token {7,
    // 8} is refused.
    s.checkTakeOver = [](const spine::SafeguardAnswer& a) {
      return a.action == spine::Safeguard::Action::reconnectIdle && a.token == spine::Bits128{7, 9};
    };
    s.showError = [this](const std::string& title, const std::string& text) { notices.push_back(title + " " + text); };
    return std::make_unique<UpdateController>(std::move(s));
  }
  // A found build the person installs, fetched into a staged copy.
  void foundAndStaged(UpdateController& c) {
    // The ASSERT lines in this helper return from the helper alone, not from the test that called
    // it. They also require it to return void.
    c.checkForUpdates();
    ASSERT_EQ(source->checks.size(), 1u);
    source->checks.front()(kItem);
    // Answered callbacks stay in the list until it is cleared. Clearing here keeps the size check
    // above and front() right for a second use in the same test.
    source->checks.clear();
    c.install(kItem);
    ASSERT_EQ(source->stages.size(), 1u);
    // This answer starts the swap. When the call returns, the stages have handed over, been put
    // back, or stopped at a held one.
    source->stages.front().second(std::string("/home/a/.local/opt/.pelkDrive.staged"));
    source->stages.clear();
  }
  // The put-back's order: cancelInstaller, restartAgents, remount. The waiting build goes first,
  // so drives do not come back while it could still be put in place.
  std::vector<SwapStage> finishing() const { return {kFinishingStages.begin(), kFinishingStages.end()}; }
  std::vector<SwapStage> preparation() const { return {kPreparationOrder.begin(), kPreparationOrder.end()}; }

  // Declared before defaults, whose initializer joins a path onto it; members are built in
  // declaration order and destroyed in reverse, so the directory also outlasts the defaults.
  pelk::testing::TempDir dir{"update-controller"};
  desktop::Defaults defaults{dir.join("defaults.json")};
  std::shared_ptr<testing::ManualUpdateClock> clock = std::make_shared<testing::ManualUpdateClock>();
  std::shared_ptr<testing::FakeUpdateSourceState> source = std::make_shared<testing::FakeUpdateSourceState>();
  std::unique_ptr<UpdateOfferModel> offer;
  ScriptedWorld world;
  std::vector<std::string> notices;
  std::string build = "1";
  std::string version = "1.4";
};

// Checks both clocks of the interval. The controller's own ask blocks at 899,999 ms and lets the
// next through at 900,000; after that the updater's later check moves the start of the interval
// forward.
TEST_F(UpdateControllerTest, TheFeedIsAskedAtMostOnceIn900Seconds) {
  auto c = make();
  c->checkIfDue("Tray opened");
  c->checkIfDue("Tray opened");
  EXPECT_EQ(source->checks.size(), 1u);
  // "Nothing newer" arrives as an error but is the ordinary good outcome, so the status reads as
  // up to date and not as a failure.
  source->checks.front()(Err(errorOf(kNothingNewer)));
  source->checks.clear();
  EXPECT_EQ(c->status(), "Up to date (1.4)");
  clock->advance(899'999);
  c->checkIfDue("window opened");
  EXPECT_TRUE(source->checks.empty());
  clock->advance(1);
  c->checkIfDue("window opened");
  EXPECT_EQ(source->checks.size(), 1u);
  // The updater's own later check counts as an ask.
  source->checks.clear();
  // Ahead of the clock for now. After the 1,000,000 ms advance the controller's own ask is
  // 1,000,000 ms old and would be due, but this check is 400,000 ms old, so the later of the two
  // still blocks.
  source->lastCheck = clock->nowMs() + 600'000;
  clock->advance(1'000'000);
  c->checkIfDue("Tray opened");
  EXPECT_TRUE(source->checks.empty());
}

// An ask that was turned away must leave lastAsked empty. If it were recorded, the 900 s would
// start with no feed asked, and the next real chance to check would be lost.
TEST_F(UpdateControllerTest, NoAskWhileBusyOfferedOrPreparingAndLastAskedStays) {
  const struct {
    const char* name;
    std::function<void(UpdateControllerTest&, UpdateController&)> arrange;
  } cases[] = {
      {"busy", [](UpdateControllerTest& t, UpdateController&) { t.source->busy = true; }},
      {"an offer held", [](UpdateControllerTest& t, UpdateController&) { t.offer->found({"1.5"}, false, [] {}); }},
      {"preparing",
       [](UpdateControllerTest& t, UpdateController& c) {
         // The held stage keeps the preparation open while checkIfDue is called.
         t.world.held.insert(SwapStage::quiesce);
         c.prepareSwap("1.5", [] {});
         // Clears the offer, which would block the check by itself, so that the preparation is
         // what stands in the way.
         t.offer->finish(false);
       }},
      {"automatic checks off", [](UpdateControllerTest& t, UpdateController&) { t.source->automatic = false; }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    *source = {};
    world = {};
    // The offer model belongs to the fixture and outlives each case's controller, so an offer left
    // by one case would block the next for the wrong reason.
    offer->finish(false);
    auto c = make();
    k.arrange(*this, *c);
    c->checkIfDue("Tray opened");
    EXPECT_TRUE(source->checks.empty());
    EXPECT_EQ(c->lastAsked(), std::nullopt);
  }
}

// Follows an automatic check from launch to the fetch. Nothing was asked before, so the check is
// due at start(), and it leaves the "Ready" status alone where a person's check says
// "Checking...".
TEST_F(UpdateControllerTest, AFoundBuildReachesTheOfferAndTheStatus) {
  auto c = make();
  c->start();
  EXPECT_EQ(c->status(), "Ready. Last checked: never");
  ASSERT_EQ(source->checks.size(), 1u);
  source->checks.front()(kItem);
  EXPECT_TRUE(c->updateWaiting());
  EXPECT_EQ(c->check().foundVersion, "1.5");
  EXPECT_EQ(c->status(), "Version 1.5 is available.");
  ASSERT_TRUE(offer->offer().has_value());
  EXPECT_EQ(offer->offer()->version, "1.5");
  EXPECT_EQ(offer->offer()->summary, "Saves land faster.");
  // Install now answers the updater: the build is fetched.
  offer->installNow();
  ASSERT_EQ(source->stages.size(), 1u);
  EXPECT_EQ(source->stages.front().first, kItem);
}

TEST_F(UpdateControllerTest, APersonsCheckWhileBusyChangesNothingAndWithoutUpdaterSaysOff) {
  auto c = make();
  c->addStageLine("an earlier line");
  // The busy check must not touch this line. A check that goes ahead empties the stage lines, so
  // the line surviving shows that the request was turned away before it changed anything.
  source->busy = true;
  c->checkForUpdates();
  EXPECT_EQ(c->status(), "No update checked for yet");
  EXPECT_EQ(c->stageLines().size(), 1u);
  auto off = make(false);
  off->checkForUpdates();
  // This controller was not started, so it points at the log; start() gives the reason in the
  // status itself.
  EXPECT_EQ(off->status(), "Updates are off; see the log for why");
}

// A copy without a feed starts with updates off and says why, at the log's ordinary level: the
// program's runs read every error line as a fault.
TEST_F(UpdateControllerTest, StartingWithoutAFeedSaysUpdatesAreOffWithoutAnError) {
  // Made before the controller so that its first lines are captured.
  desktop::testing::LogCapture lines;
  auto off = make(false);
  off->start();
  EXPECT_EQ(off->status(), "Updates are off: no update feed is set for this copy");
  // Nothing is to offer the person a check: it could only say the same again.
  EXPECT_FALSE(off->canCheckForUpdates());
  EXPECT_EQ(lines.matching("pelkDrive[update]"),
            (std::vector<std::string>{
                "pelkDrive[update] default: the updater did not start: no update feed is set for this copy",
                "pelkDrive[update] default: status: Updates are off: no update feed is set for this copy"}));
}

// atFetch picks where the refusal comes in: as the answer to the check, or after a found build, as
// the answer to the fetch. Both must end in the same state, with one notice and an idle attempt.
TEST_F(UpdateControllerTest, RefusalsEndTheCycleWithTheirSentence) {
  const struct {
    const char* name;
    bool atFetch;
    UpdateError error;
    std::string status;
    bool notice;
  } cases[] = {
      {"bad feed signature", false, errorOf(kBadSignature), "update refused: invalid signature (E3001)", true},
      {"feed unreachable", false, errorOf(kUpdaterFailed, "the update feed could not be read"),
       "update check failed: the update feed could not be read (E2001)", true},
      {"a copy not signed", true, errorOf(kFailedValidation, "the downloaded build does not check out: it is not code signed"),
       "update refused: its signature is missing or not valid (E3002)", true},
      {"an older copy", true, errorOf(kNotNewer), "update refused: not newer than the installed version (E4006)", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    *source = {};
    notices.clear();
    world = {};
    auto c = make();
    c->checkForUpdates();
    if (k.atFetch) {
      source->checks.front()(kItem);
      c->install(kItem);
      source->stages.front().second(Err(k.error));
      // A refused fetch leaves nothing staged behind.
      EXPECT_EQ(world.ran, std::vector<SwapStage>{SwapStage::cancelInstaller});
    } else {
      source->checks.front()(Err(k.error));
    }
    EXPECT_EQ(c->status(), k.status);
    EXPECT_EQ(notices.size(), k.notice ? 1u : 0u);
    // Tests the codes other than kUpdaterFailed, which must leave no build waiting. For
    // kUpdaterFailed the expression is false whatever the controller holds, since a failed check
    // does not disprove a build found earlier; the abort test below covers that case.
    EXPECT_FALSE(c->updateWaiting() && k.error.code != kUpdaterFailed);
    EXPECT_FALSE(offer->offer().has_value() && k.error.code != kUpdaterFailed);
    EXPECT_EQ(c->attempt(), SwapAttempt{});
  }
}

// The full successful path up to the hand-over, with what it must leave for the next launch: the
// marker and the mount-once keys.
TEST_F(UpdateControllerTest, AReadyPreparationLeavesTheMarkerAndHandsOver) {
  // A drive from an earlier attempt. The preparation has to forget it as it starts, or it would
  // get into this swap's marker and be mounted at the next launch.
  world.ejected = {{"d0", "left from before"}};
  world.ejects = {{"d1", "Team"}};
  auto c = make();
  foundAndStaged(*c);
  EXPECT_EQ(world.ran, preparation());
  ASSERT_EQ(world.handedOver, std::vector<std::string>{"/home/a/.local/opt/.pelkDrive.staged"});
  EXPECT_EQ(c->attempt().phase, SwapAttempt::Phase::handedOver);
  // Still true after the stages are done: a hand-over is not the end of the swap until the process
  // ends or the exchange is refused.
  EXPECT_TRUE(c->preparing());
  EXPECT_EQ(offer->phase(), UpdateOfferModel::Phase::installing);
  EXPECT_EQ(c->stageLines().front(), "preparing to swap in 1.5");
  // The time is 0 ms because the manual clock does not move while the stages run.
  EXPECT_EQ(c->stageLines()[1], "quiesce: ok after 0 ms -- quiesce fine");
  EXPECT_EQ(c->status(), "ready to swap");
  auto stored = defaults.dictionaryValue(kSwapMarkerKey);
  ASSERT_TRUE(stored.has_value());
  // Read back through fromStored, so the stored form is tested as well. The marker carries the old
  // version and build, the new version, and d1 alone of the two drives.
  EXPECT_EQ(SwapMarker::fromStored(*stored),
            (SwapMarker{"1.4", "1", "1.5", std::map<std::string, std::string>{{"d1", "Team"}}, false, std::nullopt}));
  // The next launch mounts it once, whatever the drive's own moments say.
  EXPECT_EQ(defaults.boolValue("mountWhen.now.d1"), true);
  EXPECT_FALSE(defaults.boolValue("mountWhen.now.d0").has_value());
}

// The first failure ends the preparation: stopAgents and confirmStopped do not run. The finishing
// stages then run in full, though the agents were not stopped.
TEST_F(UpdateControllerTest, AFailedStagePutsBackWithTheFinishingStages) {
  world.outcomes[SwapStage::eject] = StageOutcome::failed("Team is still mounted: busy");
  auto c = make();
  foundAndStaged(*c);
  EXPECT_EQ(world.ran, (std::vector<SwapStage>{SwapStage::quiesce, SwapStage::eject, SwapStage::cancelInstaller,
                                               SwapStage::restartAgents, SwapStage::remount}));
  EXPECT_TRUE(world.handedOver.empty());
  EXPECT_EQ(c->attempt(), SwapAttempt{});
  EXPECT_FALSE(c->preparing());
  EXPECT_EQ(c->status(), "not swapping: eject said Team is still mounted: busy. Your drives are back as they were, "
                         "and your files weren't touched.");
  EXPECT_TRUE(offer->offer().has_value());  // still on offer: the build is still waiting
  // The marker is written once the four stages have succeeded, so a failed preparation has none to
  // leave. One left here would make the next launch report a swap that did not happen.
  EXPECT_FALSE(defaults.dictionaryValue(kSwapMarkerKey).has_value());
}

// A cycle that ends in mid-preparation cannot interrupt the running stage, so it is marked on the
// attempt and acted on when the stages finish.
TEST_F(UpdateControllerTest, ACycleEndedDuringThePreparationPutsBackEvenWhenReady) {
  world.held.insert(SwapStage::confirmStopped);
  auto c = make();
  foundAndStaged(*c);
  c->cycleEnded(nullptr);
  EXPECT_EQ(c->attempt().phase, SwapAttempt::Phase::preparing);
  EXPECT_TRUE(c->attempt().gaveUpWhilePreparing);
  // The last stage succeeds, so the four are ready. The mark must still win, or the controller
  // would hand over a build its updater has let go.
  world.waiting(StageOutcome::ok("gone"));
  EXPECT_TRUE(world.handedOver.empty());
  EXPECT_EQ(c->status(), "Update didn't install: it stopped while it was being prepared. Your drives are back as they "
                         "were, and your files weren't touched.");
  EXPECT_EQ(c->attempt(), SwapAttempt{});
}

// When the waiting build cannot be removed, the put-back stops before restartAgents and remount.
// Bringing the drives back then would let the build be swapped in under mounted drives.
TEST_F(UpdateControllerTest, APutBackStopsAtAFailedInstallerRemovalAndOwesNothing) {
  world.outcomes[SwapStage::quiesce] = StageOutcome::failed("1 save still in flight; try again in a moment");
  world.outcomes[SwapStage::cancelInstaller] = StageOutcome::failed("x: bootout exited 5");
  // Scripted to show that it goes unmentioned: the put-back stopped early, so the status must not
  // promise that Team comes back on its own.
  world.owedDrives = {{"d1", "Team"}};
  auto c = make();
  foundAndStaged(*c);
  EXPECT_EQ(world.ran, (std::vector<SwapStage>{SwapStage::quiesce, SwapStage::cancelInstaller}));
  EXPECT_EQ(c->status(), "An update is still waiting to install, so the drives stay ejected until it is removed. See "
                         "the lines below, then relaunch pelkDrive.");
  // 18 is the length of "put back: STOPPED " with its final space; what follows it is left
  // unchecked.
  EXPECT_EQ(c->stageLines().back().substr(0, 18), "put back: STOPPED ");
}

// The put-back finished but Team is not mounted yet, so the sentence names it and must not claim
// that the drives are back.
TEST_F(UpdateControllerTest, AnOwedDriveIsNamedAsComingBack) {
  world.outcomes[SwapStage::stopAgents] = StageOutcome::failed("com.omberlux.pelkos.smb: launchctl bootout exited 5");
  world.owedDrives = {{"d1", "Team"}};
  auto c = make();
  foundAndStaged(*c);
  EXPECT_EQ(c->status(), "not swapping: stopAgents said com.omberlux.pelkos.smb: launchctl bootout exited 5. Your "
                         "files weren't touched. Team comes back on its own as soon as it's ready.");
}

TEST_F(UpdateControllerTest, ASecondInstallWhileRestoringIsRefused) {
  world.outcomes[SwapStage::quiesce] = StageOutcome::failed("busy");
  // Holding a finishing stage stops the put-back halfway, which is how a test reaches the
  // restoring phase.
  world.held.insert(SwapStage::restartAgents);
  auto c = make();
  foundAndStaged(*c);
  EXPECT_EQ(c->attempt().phase, SwapAttempt::Phase::restoring);
  bool proceeded = false;
  c->prepareSwap("1.5", [&] { proceeded = true; });
  EXPECT_FALSE(proceeded);
  EXPECT_EQ(c->stageLines().back(),
            "an Install arrived while the last attempt was still being put back; not preparing this one");
  // restartAgents was recorded when it began to wait, so cancelInstaller in last place is a second
  // run of it: the refused install has its own staged build removed, while the first put-back is
  // still waiting.
  EXPECT_EQ(world.ran.back(), SwapStage::cancelInstaller);
  // Answers the first put-back's restartAgents. It goes on to remount and ends idle, undisturbed
  // by the refused install.
  world.waiting(StageOutcome::ok("both agents are loaded again"));
  EXPECT_EQ(c->attempt(), SwapAttempt{});
}

TEST_F(UpdateControllerTest, ARefusedExchangePutsBackAndRemovesTheMarker) {
  world.ejects = {{"d1", "Team"}};
  auto c = make();
  foundAndStaged(*c);
  ASSERT_TRUE(world.refuse);
  ASSERT_EQ(defaults.boolValue("mountWhen.now.d1"), true);
  // Drops the preparation's stages so that the next comparison sees the put-back alone.
  world.ran.clear();
  world.refuse("the exchange was refused (pkexec exited 126)");
  EXPECT_EQ(world.ran, finishing());
  EXPECT_FALSE(defaults.dictionaryValue(kSwapMarkerKey).has_value());
  EXPECT_FALSE(defaults.boolValue("mountWhen.now.d1").has_value());  // mounted here again, not at a launch
  EXPECT_EQ(c->attempt(), SwapAttempt{});
  EXPECT_FALSE(c->preparing());
  EXPECT_EQ(c->status(), "Update didn't install (the exchange was refused (pkexec exited 126)). Your drives are back "
                         "as they were, and your files weren't touched.");
  EXPECT_TRUE(offer->offer().has_value());
}

// The marker's build against the running one decides the story: 1 against 2 is an update, 2
// against 2 an exchange that failed, and a bare version with no build cannot be compared. A marker
// that cannot be decoded gives a line but no lead-in, so the remount check is not started.
TEST_F(UpdateControllerTest, TheNextLaunchReadsTheMarkerOnce) {
  const struct {
    const char* name;
    desktop::DefaultValue stored;
    std::string build;
    std::optional<std::string> leadIn;
    std::string line;
  } cases[] = {
      {"updated", SwapMarker{"1.4", "1", "1.5", std::map<std::string, std::string>{}}.stored(), "2", "Updated to 1.5",
       "relaunched after a swap: 1.4 -> 1.5"},
      {"the same build", SwapMarker{"1.4", "2", std::nullopt, std::map<std::string, std::string>{}}.stored(), "2",
       "The update to a new version did not install; still 1.5",
       "relaunched as the same build that handed over (1.4 build 2): the exchange failed after this build quit, and "
       "the old copy is what runs"},
      {"no build recorded", std::string("1.4"), "2", "Relaunched after an update to a new version; now 1.5",
       "relaunched after a swap from 1.4, but the builds cannot be compared, so whether the update installed is not "
       "known"},
      {"previous", SwapMarker{"1.6", "3", std::nullopt, std::map<std::string, std::string>{}, true}.stored(), "2",
       "Back on 1.5", "relaunched after a swap: 1.6 -> 1.5 (the previous version)"},
      {"does not decode", int64_t{7}, "2", std::nullopt,
       "relaunched after a swap, but its marker did not read back; the remount is NOT checked"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    world = {};
    ASSERT_TRUE(defaults.set(kSwapMarkerKey, k.stored).ok());
    // The build changed since the last launch too; the marker, not the change, tells the story.
    ASSERT_TRUE(defaults.set(kLastLaunchedBuildKey, std::string("1")).ok());
    build = k.build;
    version = "1.5";
    auto c = make();
    c->start();
    EXPECT_EQ(world.remountLeadIn, k.leadIn);
    EXPECT_NE(std::find(c->stageLines().begin(), c->stageLines().end(), k.line), c->stageLines().end());
    if (k.leadIn) {
      EXPECT_EQ(c->status(), *k.leadIn + "; drive back");
    }
    // The cases store a dictionary, a text and a number, so the key is read as each kind to show
    // that it is gone. It must go even when it did not decode, or the same story would be told at
    // each launch.
    EXPECT_FALSE(defaults.textValue(kSwapMarkerKey).has_value() || defaults.dictionaryValue(kSwapMarkerKey).has_value() ||
                 defaults.int64Value(kSwapMarkerKey).has_value());
    EXPECT_EQ(world.ungatedRestarts, 0);  // a marker tells the story, not the build change
  }
}

// The agents are restarted when two known builds differ. With no earlier build, or with "unknown"
// on either side, there is no evidence of a change, so they are left running.
TEST_F(UpdateControllerTest, ABuildChangedWithoutTheSwapRestartsTheAgents) {
  const struct {
    const char* name;
    std::optional<std::string> last;
    std::string build;
    int restarts;
  } cases[] = {
      {"first launch ever", std::nullopt, "2", 0},
      {"same build", "2", "2", 0},
      {"last unknown", "unknown", "2", 0},
      {"this one unknown", "1", "unknown", 0},
      {"changed", "1", "2", 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    world = {};
    (void)defaults.remove(kLastLaunchedBuildKey);
    if (k.last) {
      ASSERT_TRUE(defaults.set(kLastLaunchedBuildKey, *k.last).ok());
    }
    build = k.build;
    auto c = make();
    c->start();
    EXPECT_EQ(world.ungatedRestarts, k.restarts);
    // The running build is recorded in each case, even as "unknown", so the next launch compares
    // with this one.
    EXPECT_EQ(defaults.textValue(kLastLaunchedBuildKey), k.build);
  }
}

// cancelInstaller appears twice in a full run: first as the gate, then as the first finishing
// stage. If the gate fails, nothing has been touched yet, so there is nothing to put back and no
// other stage runs.
TEST_F(UpdateControllerTest, ATakeOverRunsTheGateThePreparationAndTheFinishingStages) {
  const struct {
    const char* name;
    std::map<SwapStage, StageOutcome> outcomes;
    std::vector<SwapStage> ran;
    std::string note;
  } cases[] = {
      {"all ok",
       {},
       {SwapStage::cancelInstaller, SwapStage::quiesce, SwapStage::eject, SwapStage::stopAgents,
        SwapStage::confirmStopped, SwapStage::cancelInstaller, SwapStage::restartAgents, SwapStage::remount},
       "Your drives now run from this copy of PELK DRIVE."},
      {"the gate failed",
       {{SwapStage::cancelInstaller, StageOutcome::failed("x")}},
       {SwapStage::cancelInstaller},
       "An update is waiting to finish. Quit PELK DRIVE and open it again, then try again."},
      {"a save in flight",
       {{SwapStage::quiesce, StageOutcome::failed("1 save still in flight; try again in a moment")}},
       {SwapStage::cancelInstaller, SwapStage::quiesce, SwapStage::cancelInstaller, SwapStage::restartAgents,
        SwapStage::remount},
       "PELK DRIVE didn't switch copies: 1 save still in flight; try again in a moment. Your drives are back as they "
       "were, and your files weren't touched."},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    world = {};
    world.outcomes = k.outcomes;
    auto c = make();
    c->takeOver(kTakeOverAnswer);
    EXPECT_EQ(world.ran, k.ran);
    EXPECT_EQ(c->takeOverNote(), k.note);
    EXPECT_FALSE(c->preparing());
    EXPECT_EQ(c->stageLines().front(), "handing the agents to /home/a/.local/opt/pelkDrive");
  }
}

// The count goes to 1 for the idle controller and must stay there for the one that handed over,
// whose staged copy is in use by the exchange.
TEST_F(UpdateControllerTest, AtQuitAStagedBuildIsRemovedUnlessHandedOver) {
  auto idle = make();
  idle->atTerminate();
  EXPECT_EQ(world.removals, 1);
  auto handed = make();
  foundAndStaged(*handed);
  ASSERT_EQ(handed->attempt().phase, SwapAttempt::Phase::handedOver);
  handed->atTerminate();
  EXPECT_EQ(world.removals, 1);
}

// A removal that does not answer holds the quit only for the wait given, and says so in the log.
TEST_F(UpdateControllerTest, AtQuitARemovalThatHangsIsLeftAfterItsWait) {
  desktop::testing::LogCapture lines;
  world.removalHeld = std::make_shared<std::promise<void>>();
  auto c = make();
  // 50 ms keeps the test short; the log gives the wait in seconds, hence 0.05.
  c->atTerminate(50);
  EXPECT_EQ(lines.matching("pelkDrive[update] error: removing the waiting staged build"),
            std::vector<std::string>{"pelkDrive[update] error: removing the waiting staged build did not finish in 0.05 "
                                     "s; if one was waiting, it may still be put in place after this app quits"});
  // Releases the removal, which is still blocked on the future and uses this fixture's world.
  world.removalHeld->set_value();
}

TEST_F(UpdateControllerTest, AForgedTakeOverChangesNothingAndOneUnderWaySaysSo) {
  auto c = make();
  c->takeOver({spine::Safeguard::Action::reconnectIdle, {7, 8}, {}});
  EXPECT_TRUE(world.ran.empty());
  EXPECT_EQ(c->takeOverNote(), std::nullopt);
  // Lets the take-over pass its gate and then stop in the first preparation stage, so that it is
  // under way when the second one comes.
  world.held.insert(SwapStage::quiesce);
  c->takeOver(kTakeOverAnswer);
  EXPECT_EQ(c->takeOverNote(), "Switching your drives to this copy\u2026");
  c->takeOver(kTakeOverAnswer);
  EXPECT_EQ(c->takeOverNote(), "An update is under way. Try again when it's done.");
  // The second take-over adds nothing here, not even its gate: it is turned away before a stage
  // runs.
  EXPECT_EQ(world.ran, (std::vector<SwapStage>{SwapStage::cancelInstaller, SwapStage::quiesce}));
}

// The drives a put-back handed to the automatic remount are named until they are mounted; then
// the status says the summary again without them, unless something newer was said meanwhile.
TEST_F(UpdateControllerTest, OwedDrivesAreWatchedUntilTheyAreBack) {
  const std::string owing = "not swapping: stopAgents said com.omberlux.pelkos.smb: launchctl bootout exited 5. Your "
                            "files weren't touched. Team comes back on its own as soon as it's ready.";
  world.outcomes[SwapStage::stopAgents] = StageOutcome::failed("com.omberlux.pelkos.smb: launchctl bootout exited 5");
  world.owedDrives = {{"d1", "Team"}};
  auto c = make();
  foundAndStaged(*c);
  ASSERT_EQ(c->status(), owing);
  // The first look, at 2,000 ms, finds d1 still missing, so the sentence stays and the next look
  // is set for 4,000 ms.
  clock->advance(2'000);
  EXPECT_EQ(c->status(), owing);
  world.mountedIDs.insert("d1");
  clock->advance(1'999);
  EXPECT_EQ(c->status(), owing);  // looked at every 2 s, not sooner
  clock->advance(1);
  EXPECT_EQ(c->status(), "not swapping: stopAgents said com.omberlux.pelkos.smb: launchctl bootout exited 5. Your "
                         "drives are back as they were, and your files weren't touched.");
  // No sleep left means the watch ended and did not plan another look.
  EXPECT_EQ(clock->pendingSleeps(), 0u);
  // Makes Team missing again, so the second controller's put-back owes it just as the first one's
  // did.
  world.mountedIDs.clear();

  // Something newer said: the watch ends and leaves it.
  auto again = make();
  world.ran.clear();
  again->prepareSwap("1.5", [] {});
  ASSERT_EQ(again->status(), owing);
  // Changes the status to "Checking...", which is no longer the sentence the watch put there.
  again->checkForUpdates();
  world.mountedIDs.insert("d1");
  // Long enough for two looks with d1 mounted: a watch still running would have replaced the
  // status with the summary.
  clock->advance(4'000);
  EXPECT_EQ(again->status(), "Checking...");
  EXPECT_EQ(clock->pendingSleeps(), 0u);
}

TEST_F(UpdateControllerTest, TheDownloadsBytesReachTheOffer) {
  auto c = make();
  c->checkForUpdates();
  source->checks.front()(kItem);
  offer->installNow();
  ASSERT_EQ(source->stages.size(), 1u);
  EXPECT_EQ(c->check().choice, UpdateCheck::Choice::install);
  EXPECT_EQ(offer->phase(), UpdateOfferModel::Phase::downloading);
  ASSERT_TRUE(source->received);
  source->received(4);
  ASSERT_TRUE(offer->phaseFraction().has_value());
  EXPECT_DOUBLE_EQ(*offer->phaseFraction(), 0.4);
  // Reports are amounts to add, not running totals: 4 and then 6 make the 10 bytes of kItem, so
  // the fraction is 1.0 and not 0.6.
  source->received(6);
  EXPECT_DOUBLE_EQ(*offer->phaseFraction(), 1.0);
}

// A build found while a swap is being prepared is noted but leaves the status to the swap; the end
// of a cycle replaces a "Checking..." status over stage lines, but never while a swap is under way.
TEST_F(UpdateControllerTest, AFoundBuildOrACycleEndLeavesTheStatusOfASwapUnderWay) {
  // Keeps the swap under way while a found build and the end of a cycle arrive.
  world.held.insert(SwapStage::eject);
  auto c = make();
  c->prepareSwap("1.5", [] {});
  const std::string during = c->status();
  c->foundUpdate(kItem, false);
  EXPECT_TRUE(c->updateWaiting());
  EXPECT_EQ(c->check().foundVersion, "1.5");
  EXPECT_EQ(c->status(), during);
  c->cycleEnded(nullptr);
  EXPECT_EQ(c->status(), during);
  // Lets the held stage finish, so the first controller's sequence runs out before the second one
  // is made.
  world.waiting(StageOutcome::ok("ejected Team"));

  auto idle = make();
  idle->addStageLine("an earlier swap's line");
  idle->checkForUpdates();  // empties the lines and says "Checking..."
  // Puts a line back after the check emptied them, so the cycle ends with stage lines present and
  // must still replace "Checking...".
  idle->addStageLine("a line of this check");
  source->checks.front()(Err(errorOf(kNothingNewer)));
  EXPECT_EQ(idle->status(), "Up to date (1.4)");
}

// The code decides two separate things while idle. A bad signature and "nothing newer" both clear
// the waiting build, but the latter has no staged copy to remove; another failure removes the
// staged copy and keeps the build on offer.
TEST_F(UpdateControllerTest, AnAbortFollowsItsCodeAndThePhase) {
  const struct {
    const char* name;
    int code;
    bool waitingAfter;
    std::vector<SwapStage> ran;
  } cases[] = {
      {"a bad signature clears the waiting build", kBadSignature, false, {SwapStage::cancelInstaller}},
      {"nothing newer removes nothing", kNothingNewer, false, {}},
      {"another failure leaves the waiting build", kUpdaterFailed, true, {SwapStage::cancelInstaller}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    world = {};
    auto c = make();
    c->foundUpdate(kItem, false);
    const std::string before = c->status();
    c->aborted(errorOf(k.code));
    EXPECT_EQ(c->updateWaiting(), k.waitingAfter);
    EXPECT_EQ(world.ran, k.ran);
    EXPECT_EQ(c->status(), before);  // idle: the end of the cycle says it
  }
}

// An abort while the stages run marks the preparation, which then puts back even when ready; one
// after the hand-over puts back at once, with the abort's sentence as the reason.
TEST_F(UpdateControllerTest, AnAbortDuringThePreparationOrAfterTheHandOverPutsBack) {
  world.held.insert(SwapStage::confirmStopped);
  auto c = make();
  foundAndStaged(*c);
  c->aborted(errorOf(kBadSignature));
  // The second value is gaveUpWhilePreparing, set by the abort; the phase stays preparing until
  // the held stage answers.
  EXPECT_EQ(c->attempt(), (SwapAttempt{SwapAttempt::Phase::preparing, true, false}));
  EXPECT_EQ(c->status(), "update refused: invalid signature (E3001)");
  EXPECT_EQ(world.ran.back(), SwapStage::cancelInstaller);  // the waiting build removed at once
  // The put-back runs cancelInstaller again although the abort has just done so. Clearing the list
  // lets that second run be compared with the whole finishing order.
  world.ran.clear();
  world.waiting(StageOutcome::ok("gone"));
  EXPECT_TRUE(world.handedOver.empty());
  EXPECT_EQ(world.ran, finishing());
  EXPECT_EQ(c->status(), "Update didn't install: it stopped while it was being prepared. Your drives are back as they "
                         "were, and your files weren't touched.");
  EXPECT_EQ(c->attempt(), SwapAttempt{});
  EXPECT_FALSE(c->preparing());

  world = {};
  auto handed = make();
  foundAndStaged(*handed);
  world.ran.clear();
  handed->aborted(errorOf(kUpdaterFailed, "the exchange stopped"));
  EXPECT_EQ(world.ran, finishing());
  // The text in the inner brackets is the sentence an abort would otherwise put in the status,
  // used here as the put-back's reason.
  EXPECT_EQ(handed->status(), "Update didn't install (update check failed: the exchange stopped (E2001)). Your drives "
                              "are back as they were, and your files weren't touched.");
  EXPECT_EQ(handed->attempt(), SwapAttempt{});
  EXPECT_FALSE(defaults.dictionaryValue(kSwapMarkerKey).has_value());
}

// After the hand-over, an updater error puts back at once and answers early, so the abort that
// follows neither says it again nor puts back a second time, and the end of the cycle clears it.
TEST_F(UpdateControllerTest, AnErrorAfterTheHandOverPutsBackOnce) {
  auto c = make();
  foundAndStaged(*c);
  ASSERT_EQ(c->attempt().phase, SwapAttempt::Phase::handedOver);
  ASSERT_TRUE(defaults.dictionaryValue(kSwapMarkerKey).has_value());
  world.ran.clear();
  c->cycleEnded(nullptr);  // the cycle ends while the exchange runs: one put-back
  EXPECT_EQ(world.ran, finishing());
  EXPECT_EQ(c->status(), "Update didn't install (the updater ended the update with no error). Your drives are back "
                         "as they were, and your files weren't touched.");
  EXPECT_FALSE(defaults.dictionaryValue(kSwapMarkerKey).has_value());
  EXPECT_EQ(c->attempt(), SwapAttempt{});

  world = {};
  auto early = make();
  foundAndStaged(*early);
  world.ran.clear();
  // Stops the put-back after cancelInstaller, so the abort can arrive while it is still running.
  world.held.insert(SwapStage::restartAgents);
  early->updaterError(errorOf(kUpdaterFailed, "the exchange stopped"));
  EXPECT_EQ(early->attempt(), (SwapAttempt{SwapAttempt::Phase::restoring, false, true}));
  // The abort arrives while the put-back runs: it neither says its sentence nor puts back again.
  early->aborted(errorOf(kUpdaterFailed, "the exchange stopped"));
  // Still the hand-over's status: the put-back speaks when it ends, and the abort was silenced
  // because the error had already been answered.
  EXPECT_EQ(early->status(), "ready to swap");
  EXPECT_EQ(world.ran, (std::vector<SwapStage>{SwapStage::cancelInstaller, SwapStage::restartAgents}));
  world.waiting(StageOutcome::ok("both agents are loaded again"));
  EXPECT_EQ(world.ran, finishing());
  // The early-answer mark outlives the put-back, so a late abort would still be recognised as the
  // same failure.
  EXPECT_EQ(early->attempt(), (SwapAttempt{SwapAttempt::Phase::idle, false, true}));
  const std::string said = early->status();
  EXPECT_EQ(said, "Update didn't install (the installer stopped before the swap). Your drives are back as they were, "
                  "and your files weren't touched.");
  // Ends the cycle, which clears the mark. The put-back's sentence must survive it, as it is what
  // tells the person how the update ended.
  early->cycleEnded(nullptr);
  EXPECT_EQ(early->status(), said);
  EXPECT_EQ(early->attempt(), SwapAttempt{});
}

}  // namespace
}  // namespace pelk::app::updates
