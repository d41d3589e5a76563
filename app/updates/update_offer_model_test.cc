/*
 * Drives the offer model through update cycles with time and safe-moment readings under the test's
 * control. The fixture builds a model whose services all lead back to it: a hand-moved clock, a
 * queue of unanswered readings, a log and three counters. A test usually finds an offer, asks for
 * an install or a reminder, then advances the clock or answers the oldest reading and checks
 * phase, surfaces and counters. Because a reading stays queued until the test answers it, the
 * tests can put a reminder, a finish or a newer offer between question and answer.
 */
#include "app/updates/update_offer_model.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <deque>

#include "app/account/testing/qt_loop.h"
#include "app/updates/testing/manual_update_clock.h"
#include "platform/desktop/defaults.h"
#include "testing/temp_dir.h"

namespace pelk::app::updates {
namespace {

// Readings the test answers itself, in the order they were asked.
struct ScriptedReads {
  std::deque<std::function<void(UpdateWaitReading)>> asked;
  UpdateRead op() {
    // The context is ignored, so cancelling a wait does not remove its question from the queue. A
    // late answer still reaches the model, which has to turn it away itself.
    return [this](QObject*, std::function<void(UpdateWaitReading)> done) { asked.push_back(std::move(done)); };
  }
  void answer(UpdateWaitReading reading) {
    ASSERT_FALSE(asked.empty());
    // Taken off the queue before it is called, so a reading asked from inside the answer lands
    // behind it and `asked` holds just the open questions afterwards.
    auto done = std::move(asked.front());
    asked.pop_front();
    done(std::move(reading));
  }
};

const UpdateOffer kOffer{"1.5", "Saves land faster. More.", {{"Quieter", "fans"}}, std::nullopt};
const UpdateWaitReading kBlocked = UpdateWaitReading::blockedBy({HoldingBlocker{"tail", "notes.txt", "Team"}});

// The services capture the fixture by pointer, so a model must not outlive it; the tests keep
// theirs in local variables. The clock is shared by the models of one test and keeps its time from
// one to the next.
class OfferModelTest : public ::testing::Test {
 protected:
  OfferModelTest() { account::testing::guiApp(); }

  // `pollMs` keeps its default of 3000, which the steps of 3'000 in the wait tests rely on.
  // Without a store the reminder lives in the model's memory.
  std::unique_ptr<UpdateOfferModel> make(desktop::Defaults* store = nullptr) {
    UpdateOfferServices s;
    s.clock = clock;
    s.defaults = store;
    s.read = reads.op();
    s.log = [this](const std::string& line) { logged.push_back(line); };
    s.recheck = [this] { ++rechecks; };
    s.showWindow = [this] { ++windows; };
    return std::make_unique<UpdateOfferModel>(std::move(s));
  }
  // An offer found with a pending answer that counts its calls.
  void offer(UpdateOfferModel& m, UpdateOffer o = kOffer, bool show = false) {
    // Offers share one counter, so `replies` tells how many answers were given in total, not which
    // offer they belonged to.
    m.found(std::move(o), show, [this] { ++replies; });
  }

  std::shared_ptr<testing::ManualUpdateClock> clock = std::make_shared<testing::ManualUpdateClock>();
  ScriptedReads reads;
  std::vector<std::string> logged;
  int rechecks = 0;
  int windows = 0;
  int replies = 0;
};

using K = UpdateSurface::Kind;

struct DefaultValueCase {
  const char* name;
  desktop::DefaultValue value;
};

// The wake-up comes 500 ms after the reminder time: a reminder 60,000 ms ahead publishes nothing
// at 60,499 ms and once at 60,500. In the meantime `visibleSurface` is empty while `surface` still
// carries the offer.
TEST_F(OfferModelTest, AReminderSnoozesTheOfferUntilItsWakeUp) {
  auto m = make();
  offer(*m);
  int changes = 0;
  QObject::connect(m.get(), &UpdateOfferModel::changed, [&] { ++changes; });
  m->remind(clock->nowMs() + 60'000);
  EXPECT_EQ(m->visibleSurfaceValue().kind, K::none);
  EXPECT_EQ(m->surface().kind, K::available);
  EXPECT_FALSE(m->sheetOpen());
  // Drops what remind() itself published, so the count that follows belongs to the wake-up.
  changes = 0;
  clock->advance(60'499);
  EXPECT_EQ(changes, 0);
  clock->advance(1);
  EXPECT_EQ(changes, 1);  // republished 60.5 s on, with the offer back
  EXPECT_EQ(m->visibleSurfaceValue().kind, K::available);
}

// Ten minutes awake and 110 asleep make two hours, an hour past the reminder. A delay counted in
// waking time would still have 50 minutes to run.
TEST_F(OfferModelTest, TheWakeUpComesOnTheWallClockAcrossASuspend) {
  auto m = make();
  offer(*m);
  // A reminder an hour ahead; the machine sleeps from ten minutes on to two hours on.
  m->remind(clock->nowMs() + 3'600'000);
  int changes = 0;
  QObject::connect(m.get(), &UpdateOfferModel::changed, [&] { ++changes; });
  clock->advance(600'000);
  clock->suspend(6'600'000);
  EXPECT_EQ(changes, 1);  // on waking, not 50 minutes after it
  EXPECT_EQ(m->visibleSurfaceValue().kind, K::available);
}

// The reminder is put in the store before the model is built, as if left by an earlier run. It
// hides the offer when the versions match and the phase is still offered; a download under way
// shows regardless.
TEST_F(OfferModelTest, AReminderHidesOnlyItsOwnVersionWhileOffered) {
  const struct {
    const char* name;
    std::string version;
    bool downloading;
    K want;
  } cases[] = {
      {"its own version", "1.5", false, K::none},
      {"an older version's", "1.4", false, K::available},
      {"while downloading", "1.5", true, K::downloading},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case keeps one case's stored reminder out of the next.
    pelk::testing::TempDir dir("offer-defaults");
    desktop::Defaults store(dir.path() + "/defaults.json");
    ASSERT_TRUE(store.set(kRemindAtKey, UpdateReminder::Stored{c.version, clock->nowMs() + 60'000}.encoded()).ok());
    auto m = make(&store);
    offer(*m);
    if (c.downloading) m->downloadStarted();
    EXPECT_EQ(m->visibleSurfaceValue().kind, c.want);
  }
}

TEST_F(OfferModelTest, AStoredReminderSurvivesARelaunchAndOnlyAsText) {
  pelk::testing::TempDir dir("offer-defaults");
  desktop::Defaults store(dir.path() + "/defaults.json");
  const int64_t at = clock->nowMs() + 120'000;
  {
    auto m = make(&store);
    offer(*m);
    m->remind(at);
  }
  ASSERT_TRUE(store.textValue(kRemindAtKey).has_value());
  auto again = make(&store);
  // Construction alone brings the reminder back from the store. restoreWake() is a separate call,
  // made here before the updater has found anything.
  EXPECT_EQ(again->reminder(), (UpdateReminder::Stored{"1.5", at}));
  again->restoreWake();
  offer(*again);
  EXPECT_EQ(again->visibleSurfaceValue().kind, K::none);
  clock->advance(120'500);
  EXPECT_EQ(again->visibleSurfaceValue().kind, K::available);
  // The wake-up fires once and leaves nothing scheduled behind it.
  EXPECT_EQ(clock->pending(), 0u);

  // The key holds a value of another type here. The model takes the reminder from text alone, so a
  // number or a list counts as no reminder.
  for (const DefaultValueCase& c : {DefaultValueCase{"a number", int64_t{812345678}},
                                   DefaultValueCase{"a list", desktop::DefaultList{std::string("1.5")}}}) {
    ASSERT_TRUE(store.set(kRemindAtKey, c.value).ok());
    EXPECT_EQ(make(&store)->reminder(), std::nullopt) << c.name;
  }
}

// Follows the whole wait: installNow() reads once, and blockers move the phase to waiting.
// installWhenSafe() then arms a loop that reads every 3 s until the answer is clear.
TEST_F(OfferModelTest, InstallNowWaitsOnBlockersAndArmsOnce) {
  auto m = make();
  offer(*m);
  m->installNow();
  ASSERT_EQ(reads.asked.size(), 1u);
  reads.answer(kBlocked);
  EXPECT_EQ(m->phase(), UpdateOfferModel::Phase::waiting);
  // Waiting without being armed shows in the sheet alone; the tray's banner keeps offering the
  // update until installWhenSafe() is called.
  EXPECT_EQ(m->visibleSurfaceValue().kind, K::available);
  EXPECT_EQ(m->surface().kind, K::waiting);
  EXPECT_FALSE(m->surface().armed);
  EXPECT_EQ(m->surface().blockers, kBlocked.blockers);

  m->installWhenSafe();
  m->installWhenSafe();  // arming twice starts no second loop
  EXPECT_TRUE(m->armed());
  EXPECT_EQ(clock->pendingSleeps(), 1u);
  EXPECT_EQ(m->visibleSurfaceValue().kind, K::waiting);
  clock->advance(2'999);
  EXPECT_TRUE(reads.asked.empty());
  clock->advance(1);
  ASSERT_EQ(reads.asked.size(), 1u);  // the first reading 3 s after arming
  // A later reading replaces the blockers instead of adding to them: the list goes from one holder
  // to a save and a different holder.
  const UpdateWaitReading two = UpdateWaitReading::blockedBy({SavingBlocker{}, HoldingBlocker{"vim", "a.md", "Team"}});
  reads.answer(two);
  EXPECT_EQ(m->blockers(), two.blockers);
  EXPECT_EQ(m->phase(), UpdateOfferModel::Phase::waiting);
  clock->advance(3'000);
  reads.answer(UpdateWaitReading::clearReading());
  EXPECT_EQ(replies, 1);
  EXPECT_FALSE(m->armed());
  // The phase moves on with the reply itself; downloadStarted() has not been called here.
  EXPECT_EQ(m->phase(), UpdateOfferModel::Phase::downloading);
  EXPECT_EQ(clock->pending(), 0u);
}

// Covers the guards: calls without an offer leave no reading, reminder, sheet or window behind.
// Arming needs a wait already under way, and an install that has begun takes no new request.
TEST_F(OfferModelTest, WhatNeedsAnOfferOrAWaitDoesNothingWithout) {
  auto m = make();
  m->installNow();
  m->remind(clock->nowMs() + 1000);
  m->showWhatsNew();
  m->downloadStarted();
  EXPECT_TRUE(reads.asked.empty());
  EXPECT_EQ(m->reminder(), std::nullopt);
  EXPECT_FALSE(m->sheetOpen());
  EXPECT_EQ(windows, 0);
  offer(*m);
  m->installWhenSafe();  // offered, not waiting
  EXPECT_FALSE(m->armed());
  m->installStarted();
  m->installNow();  // installing
  EXPECT_TRUE(reads.asked.empty());
}

// The updater's reply is good for one call. Once it is spent, a further "Install now" has nothing
// to answer, so the model asks for a new check of the feed and remembers to install what that
// check finds.
TEST_F(OfferModelTest, AnAnswerIsCalledOnceThenTheFeedIsAskedAgain) {
  auto m = make();
  offer(*m);
  m->installNow();
  reads.answer(UpdateWaitReading::clearReading());
  EXPECT_EQ(replies, 1);
  EXPECT_FALSE(m->replyPending());
  m->finish(true);
  m->installNow();
  // An unknown reading goes ahead just as a clear one does, with a line in the log; blockers alone
  // hold the install back.
  reads.answer(UpdateWaitReading::unknownBecause("the daemon did not say whether anything is saving"));
  EXPECT_EQ(replies, 1);
  EXPECT_TRUE(m->installWhenFound());
  EXPECT_EQ(rechecks, 1);
  EXPECT_EQ(logged.back(),
            "update: could not tell whether it is safe to install (the daemon did not say whether anything is "
            "saving); handing it to the gate");
  // The next find of the update installs at once, after reading the safe moment again.
  offer(*m);
  EXPECT_FALSE(m->installWhenFound());
  // This reading was asked by found() itself, with no installNow() in between. The remembered wish
  // is used up by then, so it covers one find.
  ASSERT_EQ(reads.asked.size(), 1u);
  reads.answer(UpdateWaitReading::clearReading());
  EXPECT_EQ(replies, 2);
}

// The one reading of "Install now" is cancelled with the wait: a reminder set while it runs, or
// the end of the cycle, leaves its late answer without effect.
TEST_F(OfferModelTest, ALateInstallNowAnswerChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(UpdateOfferModel&)> meanwhile;
  };
  const Case cases[] = {
      {"remind me later", [this](UpdateOfferModel& m) { m.remind(clock->nowMs() + 3'600'000); }},
      {"the cycle ended, the offer dropped", [](UpdateOfferModel& m) { m.finish(false); }},
      {"the cycle ended, the offer kept", [](UpdateOfferModel& m) { m.finish(true); }},
      {"the install began", [](UpdateOfferModel& m) { m.installStarted(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture outlives the cases, so its counters start again for each one.
    replies = 0;
    rechecks = 0;
    auto m = make();
    offer(*m);
    m->installNow();
    ASSERT_EQ(reads.asked.size(), 1u);
    // The comma runs the event first and reads the phase after it. The late answer is therefore
    // compared with the phase the event left behind, which differs between cases.
    const auto phase = (c.meanwhile(*m), m->phase());
    reads.answer(UpdateWaitReading::clearReading());
    EXPECT_EQ(replies, 0);
    EXPECT_EQ(rechecks, 0);
    // If the late answer set this flag, the next offer found would start a reading that nobody
    // asked for; the 1.6 offer below checks for that.
    EXPECT_FALSE(m->installWhenFound());
    EXPECT_EQ(m->phase(), phase);
    // A later offer is not installed unasked.
    offer(*m, UpdateOffer{"1.6", "S", {}, std::nullopt});
    EXPECT_TRUE(reads.asked.empty());
  }
}

// The phase is offered both when the question is asked and when the answer comes, so the phase
// alone cannot tell the two offers apart. The answer has to be tied to the offer it was asked for.
TEST_F(OfferModelTest, AnAnswerForAnEarlierOfferIsDropped) {
  auto m = make();
  offer(*m);
  m->installNow();
  offer(*m, UpdateOffer{"1.6", "S", {}, std::nullopt});
  reads.answer(UpdateWaitReading::clearReading());
  EXPECT_EQ(replies, 0);
  EXPECT_EQ(m->phase(), UpdateOfferModel::Phase::offered);
}

TEST_F(OfferModelTest, TheWaitLoopEndsWithAReminderOrAnUnknownReading) {
  auto m = make();
  offer(*m);
  m->installNow();
  reads.answer(kBlocked);
  m->installWhenSafe();
  clock->advance(3'000);
  reads.answer(UpdateWaitReading::unknownBecause("the open-files check did not answer"));
  EXPECT_EQ(logged.back(),
            "update: the safe-moment check could not answer (the open-files check did not answer); handing it to the "
            "gate");
  // An unknown reading ends the armed loop by giving the reply, as it does for "Install now",
  // though the log line is worded differently.
  EXPECT_EQ(replies, 1);

  offer(*m);
  m->installNow();
  reads.answer(kBlocked);
  m->installWhenSafe();
  m->remind(clock->nowMs() + 60'000);
  EXPECT_EQ(m->phase(), UpdateOfferModel::Phase::offered);
  EXPECT_FALSE(m->armed());
  // Ten seconds would cover three polls of the loop and stay short of the reminder's minute, so an
  // empty queue means the loop has stopped.
  clock->advance(10'000);
  EXPECT_TRUE(reads.asked.empty());
}

TEST_F(OfferModelTest, TheDownloadCountsItsShareAndTimeLeft) {
  auto m = make();
  offer(*m);
  m->addReceived(10);  // before the download: counted, no fraction
  EXPECT_EQ(m->phaseFraction(), std::nullopt);
  // Starting the download sets the count back to zero. The 10 bytes from before are gone, which is
  // why 500 + 100 of 1000 gives 0.6 below.
  m->downloadStarted();
  m->addReceived(500);  // the length not known yet
  EXPECT_EQ(m->phaseFraction(), std::nullopt);
  // Setting the length publishes nothing; the share appears with the next bytes received.
  m->setExpected(1000);
  clock->advance(1'000);
  m->addReceived(100);
  EXPECT_DOUBLE_EQ(*m->phaseFraction(), 0.6);
  EXPECT_EQ(m->left(), std::nullopt);  // not within the first 2 s
  clock->advance(2'000);
  m->addReceived(100);  // 700 of 1000 in 3 s: 300 more at 233 a second
  EXPECT_EQ(m->left(), "under a minute");
  EXPECT_EQ(m->surface().left, "under a minute");
  // The total is now 1600 of 1000. The share stops at 1.0, and with nothing left to fetch the time
  // left is cleared.
  m->addReceived(900);
  EXPECT_DOUBLE_EQ(*m->phaseFraction(), 1.0);
  EXPECT_EQ(m->left(), std::nullopt);
}

// Keeping the offer leaves the sheet and its open menu as they were; dropping it closes both,
// since they have nothing left to show.
TEST_F(OfferModelTest, FinishKeepsOrDropsTheOffer) {
  auto m = make();
  offer(*m, kOffer, true);  // shown: the sheet opens and the window comes forward
  EXPECT_TRUE(m->sheetOpen());
  EXPECT_EQ(windows, 1);
  m->openRemind();
  m->finish(true);
  EXPECT_TRUE(m->offer().has_value());
  EXPECT_TRUE(m->sheetOpen());
  EXPECT_EQ(m->menu(), UpdateMenu::presets);
  m->finish(false);
  EXPECT_FALSE(m->offer().has_value());
  EXPECT_FALSE(m->sheetOpen());
  EXPECT_EQ(m->menu(), UpdateMenu::none);
  EXPECT_EQ(m->visibleSurfaceValue().kind, K::none);
  EXPECT_TRUE(m->sheetMap().isEmpty());
}

TEST_F(OfferModelTest, ANotesProblemIsLoggedAsTheOfferIsTaken) {
  auto m = make();
  offer(*m, UpdateOffer::make("1.5", std::nullopt));
  // Compares the whole log, so taking the offer must write this one line and no other.
  EXPECT_EQ(logged, (std::vector<std::string>{"update 1.5: showing the stock line instead of highlights: this "
                                              "update carries no release notes"}));
}

}  // namespace
}  // namespace pelk::app::updates
