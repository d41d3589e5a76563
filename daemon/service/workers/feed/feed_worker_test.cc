/*
 * Steps FeedWorker through its cadence, lifecycle and conditions on made-up time: nothing sleeps,
 * and a step gets an instant counted from a fixed start. FakeLinks answers for the index, the
 * gateway and the lease slot out of fields that a test sets, and counts the calls that matter.
 * Feed joins those links to a drive and builds the worker on first use, so a test arranges links
 * and flags first and steps afterwards. Results are read from the call counts, the drive's flags,
 * its staleness record, the worker's conditions and the exact lines caught on stderr, so a change
 * of wording in the worker has to be made here too.
 */
#include "daemon/service/workers/feed/feed_worker.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "daemon/remote/gateway/gateway.h"
#include "daemon/remote/lease/lease.h"
#include "daemon/service/serve/fleet/note_request.h"
#include "daemon/service/workers/upkeep/worker_thread.h"
#include "testing/log_capture.h"

namespace pelk::service {
namespace {

using namespace std::chrono_literals;
using Clock = FeedWorker::Clock;

constexpr const char* kDrive = "01JDRIVE";
const std::string kPrefix = std::string("d/") + kDrive + "/";

// A lease on the test drive under storage layout `n`. Only 2 agrees with the layout FakeLinks pins
// by default, and 1 is the layout that ends the worker.
Leased layout(uint64_t n) {
  Leased l;
  l.storage_layout = n;
  l.scope = std::string(lease::kReadOnlyScope);
  l.prefix = kPrefix;
  // The one place the name mac-one comes from; the lifecycle test expects sync to be handed it as
  // the workspace.
  l.write_prefix = kPrefix + "w/mac-one/";
  return l;
}

// A halt travels inside a successful Synced, so the worker sees a pass that ran and was held back.
// A sync that failed outright is written in the tests as Err(AdoptError) instead.
adopt::Synced halted(adopt::Halt halt) {
  adopt::Synced s;
  s.halt = std::move(halt);
  return s;
}
// Builds a halt for whichever feed fault it is given, not just the one it is named after: the
// tests also pass Denied and Content, which are answers from the gateway and so do not start the
// quick retries.
adopt::Synced unreachable(reach::Fault fault = reach::Fault::Unreachable, std::string text = "connection refused") {
  return halted(adopt::Halt{adopt::Halt::Feed{fault, std::move(text)}});
}

// Tests take the expected text from display() instead of spelling it out, so the wording the index
// puts around `text` may change without breaking them.
index::IndexError index_error(std::string text) { return index::IndexError(index::IndexError::SnapshotHold{text}); }

// The defaults describe a drive with nothing in its way: pinned layout and lease agree on 2, the
// mount is ready, the Mac is signed in, the credential reads, sync finds nothing new and no walk
// report is due. A test changes one field to stop the pass at one stage.
struct FakeLinks : FeedLinks {
  index::IndexResult<std::optional<int64_t>> pinned = std::optional<int64_t>(2);
  std::optional<Leased> leased = layout(2);
  // A function, not a value, so that a test can change the answer between two steps of the same
  // worker.
  std::function<adopt::AdoptResult<bool>()> ready = [] { return adopt::AdoptResult<bool>(true); };
  bool signed_on = true;
  // Empty means the credential can be read; a text is the reason it cannot, and ends up in the
  // headline.
  std::optional<std::string> unread;
  // Called once per pass, which lets a test hand out a list of outcomes in order, or throw.
  std::function<adopt::AdoptResult<adopt::Synced>()> synced = [] { return adopt::AdoptResult<adopt::Synced>(adopt::Synced{}); };
  // Three answers: an error when the index cannot tell, an empty optional when nothing is owed,
  // and otherwise the incarnation the walk is owed under.
  adopt::AdoptResult<std::optional<uint64_t>> due = std::optional<uint64_t>();
  // An error means the report was not sent, an empty optional that the gateway took it, and a
  // number that the drive has moved on to that incarnation and the report was not taken.
  Result<std::optional<uint64_t>, std::string> reported = std::optional<uint64_t>();
  adopt::AdoptResult<void> recorded = {};
  bool live = true;

  // `passes` counts calls of sync, so a step that stops earlier, for want of a lease or a sign-in,
  // adds nothing to it.
  int passes = 0, rings = 0, scrubs = 0, reports = 0, recordings = 0;
  std::string workspace;

  index::IndexResult<std::optional<int64_t>> pinned_layout() override { return pinned; }
  std::optional<Leased> lease() override { return leased; }
  adopt::AdoptResult<bool> mount_ready() override { return ready(); }
  bool signed_in() override { return signed_on; }
  Result<void, std::string> connect() override { return {}; }
  std::optional<std::string> unreadable() override { return unread; }
  adopt::AdoptResult<adopt::Synced> sync(const std::string&, const std::string& ws) override {
    // Counted before `synced` runs, so a pass whose sync throws is counted as well; the test of
    // the throwing step relies on it.
    ++passes;
    workspace = ws;
    return synced();
  }
  adopt::AdoptResult<std::optional<uint64_t>> walk_report_due() override { return due; }
  Result<std::optional<uint64_t>, std::string> report_walk(uint64_t) override {
    ++reports;
    return reported;
  }
  adopt::AdoptResult<void> walk_reported(uint64_t) override {
    ++recordings;
    return recorded;
  }
  std::optional<std::string> path_of(const std::string& id) override { return "/Docs/" + id + ".txt"; }
  // With `live` false there is no one to wake: the answer is false and the ring is not counted.
  bool ring() override {
    if (live) ++rings;
    return live;
  }
  void start_boot_scrub() override { ++scrubs; }
};

// One drive, its links and the worker over them. The worker keeps a reference to `links`, so it is
// declared after them and destroyed before them, and a Feed must stay where it is once the worker
// is built.
struct Feed {
  std::shared_ptr<Daemon> drive = [] {
    auto d = std::make_shared<Daemon>();
    d->id = kDrive;
    d->label = "Drive A";
    d->layout = std::make_shared<LayoutSlot>();
    return d;
  }();
  FakeLinks links;
  // Read once, when the worker is built; setting it after the first step changes nothing.
  bool scrub_owed = false;
  std::optional<FeedWorker> worker;
  // Far from the clock's zero, so that an instant before the start, such as a mount's use 600 s
  // earlier, is still a positive time.
  Clock::time_point t0 = Clock::time_point{} + 1000h;

  FeedWorker& w() {
    if (!worker) worker.emplace(drive, links, scrub_owed);
    return *worker;
  }
  bool at(Clock::duration since_start) { return w().step(t0 + since_start); }
  // Sets the last use directly, under the lock its readers take, without going through
  // note_request.
  void used_at(Clock::duration since_start) {
    std::lock_guard hold(drive->last_request.lock);
    drive->last_request.value = t0 + since_start;
  }
  // The offsets, from the start, of the steps of 250 ms up to `until` that ran a pass.
  std::vector<Clock::duration> passes_until(Clock::duration until, Clock::duration from = 0ms) {
    std::vector<Clock::duration> at_passes;
    // Both ends are stepped: passes_until(2s, 250ms) makes eight steps, the first at 250 ms and
    // the last at 2 s. Calls can be chained on one Feed as long as `from` lies after the last step
    // made.
    for (Clock::duration t = from; t <= until; t += kFeedStep) {
      const int before = links.passes;
      at(t);
      if (links.passes != before) at_passes.push_back(t);
    }
    return at_passes;
  }
  // The same, with the thread woken only when the worker says its next step is due, as the worker's
  // thread waits on the bell between steps: it must run the same passes as stepping every 250 ms.
  std::vector<Clock::duration> woken_passes_until(Clock::duration until, Clock::duration from = 0ms) {
    std::vector<Clock::duration> at_passes;
    for (Clock::duration t = from; t <= until;) {
      const int before = links.passes;
      at(t);
      if (links.passes != before) at_passes.push_back(t);
      const Clock::duration next = w().next_step(t0 + t) - t0;
      // Time moves here only by what next_step answers, so an answer that is not later than `t`
      // would keep the loop going for ever.
      if (next <= t) {
        ADD_FAILURE() << "a step leaves the next one due at once";
        break;
      }
      t = next;
    }
    return at_passes;
  }
};

// No mount uses the drive, so the cadence is 50 s and an earlier pass can only come from a flag.
// Each flag buys one pass and is taken down by it: the kick at 250 ms with nothing more up to 2 s,
// the lost race at 2250 ms. The cadence then counts from that last pass, which puts the next one
// at 52.25 s and not at 50 s.
TEST(FeedCadence, AKickRunsAPassAtTheNextStepWithoutWaitingForTheCadence) {
  testing::StderrCapture quiet;
  Feed f;
  EXPECT_EQ(f.passes_until(0ms), std::vector<Clock::duration>{0ms});
  f.drive->feed_kick.store(true, std::memory_order_release);  // 100 ms after the pass
  EXPECT_EQ(f.passes_until(2s, 250ms), std::vector<Clock::duration>{250ms});
  EXPECT_FALSE(f.drive->feed_kick.load());
  f.drive->race_lost.store(true, std::memory_order_release);
  EXPECT_EQ(f.passes_until(2750ms, 2250ms), std::vector<Clock::duration>{2250ms});
  EXPECT_FALSE(f.drive->race_lost.load());
  // The thread waiting on the bell: a kick or a lost race makes the next step due at once.
  EXPECT_EQ(f.w().next_step(f.t0 + 3s), f.t0 + 2250ms + kFeedIdle);
  // next_step only looks at the flags and leaves them up, so the test lowers each by hand before
  // it tries the other alone.
  for (std::atomic<bool>* flag : {&f.drive->feed_kick, &f.drive->race_lost}) {
    flag->store(true, std::memory_order_release);
    EXPECT_EQ(f.w().next_step(f.t0 + 3s), f.t0 + 3s);
    flag->store(false);
  }
}

TEST(FeedCadence, AnUnreachableGatewayIsAskedThreeTimesASecondApartThenAtTheBaseCadence) {
  struct Case {
    reach::Fault fault;
    std::vector<Clock::duration> passes;
  };
  // The first pass fails at 0 s, three retries follow at 1, 2 and 3 s, and the one after waits the
  // full 50 s, at 53 s. Denied and Content come from a gateway that did answer, so they keep to 50
  // s from the start.
  const std::vector<Case> cases = {
      {reach::Fault::Unreachable, {0s, 1s, 2s, 3s, 53s}},
      {reach::Fault::Denied, {0s, 50s}},
      {reach::Fault::Content, {0s, 50s}},
  };
  for (const Case& c : cases) {
    testing::StderrCapture quiet;
    Feed f;
    f.links.synced = [&] { return adopt::AdoptResult<adopt::Synced>(unreachable(c.fault)); };
    EXPECT_EQ(f.passes_until(60s), c.passes) << static_cast<int>(c.fault);
    // Only a pass that reached the gateway counts for the upload worker.
    EXPECT_EQ(f.drive->publish_nudges.load(), c.fault == reach::Fault::Unreachable ? 0u : c.passes.size());
    // A fresh worker, because the first has already used up its quick retries and remembers its
    // last pass.
    Feed woken;
    woken.links.synced = f.links.synced;
    EXPECT_EQ(woken.woken_passes_until(60s), c.passes) << static_cast<int>(c.fault);
  }
}

// The limit is strict: a use 599 s old still counts as busy and one 600 s old does not, the same
// as a drive that was never used.
TEST(FeedCadence, AMountUsedLessThanTenMinutesAgoIsReadEveryThreeSecondsAndEachChangeIsAnnounced) {
  struct Case {
    std::optional<Clock::duration> used;  // before the start
    std::vector<Clock::duration> passes;
    std::string announced;
  };
  const std::string busy = "pelkos-daemon: Drive A: reading the change feed every 3s: a mount is using this drive, or its index is being built";
  const std::string idle = "pelkos-daemon: Drive A: reading the change feed every 50s: no mount has used this drive for 10 minutes";
  const std::vector<Case> cases = {
      {599s, {0s, 3s, 6s}, busy},
      {600s, {0s}, idle},
      {std::nullopt, {0s}, idle},
  };
  for (const Case& c : cases) {
    testing::StderrCapture log;
    Feed f;
    std::vector<Clock::duration> passes;
    // Written out instead of calling passes_until because the last use has to move along with the
    // steps. Left at 599 s before the start, it would be 600 s old at 1 s and the drive would turn
    // idle before its second pass.
    for (Clock::duration t = 0s; t <= 6s; t += kFeedStep) {
      if (c.used) f.used_at(t - *c.used);  // the mount's last use stays that far behind
      const int before = f.links.passes;
      f.at(t);
      if (f.links.passes != before) passes.push_back(t);
    }
    EXPECT_EQ(passes, c.passes);
    EXPECT_EQ(log.count("reading the change feed every"), 1u);
    EXPECT_EQ(log.count(c.announced), 1u);
  }
  // A drive that goes idle and comes back announces each change, and only the changes.
  testing::StderrCapture log;
  Feed f;
  // Reaches the 600 s limit 2 s after the start, so the drive changes from busy to idle without
  // any further request.
  f.used_at(-598s);
  f.passes_until(3s);    // busy
  f.passes_until(100s, 3250ms);  // idle from 2 s on
  f.used_at(100s);
  f.passes_until(110s, 100250ms);  // busy again
  EXPECT_EQ(log.count(busy), 2u);
  EXPECT_EQ(log.count(idle), 1u);
}

TEST(FeedCadence, AnIdleDriveSleepsToItsNextPassAndAMountComingBackReadsTheFeedAtOnce) {
  testing::StderrCapture quiet;
  Feed f;
  EXPECT_EQ(f.woken_passes_until(120s), (std::vector<Clock::duration>{0s, 50s, 100s}));
  EXPECT_EQ(f.w().next_step(f.t0 + 101s), f.t0 + 150s);
  // The mount's first request in a second rings the bell, which wakes the thread for a step now.
  ASSERT_TRUE(note_request(*f.drive, f.t0 + 110s));
  EXPECT_FALSE(note_request(*f.drive, f.t0 + 110s + 999ms)) << "a drive in steady use rings at most once a second";
  // The last pass was at 100 s and a drive in use is read 3 s after its last pass, so at 110 s one
  // is already overdue and runs at once; the rest follow every 3 s.
  EXPECT_EQ(f.woken_passes_until(120s, 110s), (std::vector<Clock::duration>{110s, 113s, 116s, 119s}));
  ASSERT_TRUE(note_request(*f.drive, f.t0 + 130s)) << "a request after a second's quiet rings again";
}

// A Mac that signs in leases its drive's first credential between two passes; until the feed is
// read, a drive whose index is empty is offered for mounting with nothing in it, so the pass comes
// at the step after the credential lands, not an idle cadence later.
TEST(FeedCadence, ADriveWaitingForItsFirstCredentialReadsTheFeedAtTheStepAfterItLands) {
  // The first half steps every 250 ms: the lease lands after the step at 2250 ms and the pass runs
  // at 2500 ms. The cadence starts from that pass, so the next is at 52.5 s.
  testing::StderrCapture quiet;
  Feed f;
  f.links.leased.reset();
  EXPECT_EQ(f.passes_until(2250ms), std::vector<Clock::duration>{});
  f.links.leased = layout(2);
  EXPECT_EQ(f.passes_until(60s, 2500ms), (std::vector<Clock::duration>{2500ms, 52500ms}));

  // The thread waiting on the bell looks each second while no credential is in the slot.
  Feed woken;
  woken.links.leased.reset();
  EXPECT_EQ(woken.woken_passes_until(2300ms), std::vector<Clock::duration>{});
  woken.links.leased = layout(2);
  // A lease landing in the slot does not by itself bring the next step forward: it stays at 3 s,
  // one second after the step at 2 s, and the pass runs there.
  const Clock::duration next = woken.w().next_step(woken.t0 + 2s) - woken.t0;  // after its step at 2 s
  EXPECT_EQ(next, 3s);
  EXPECT_EQ(woken.woken_passes_until(60s, next), (std::vector<Clock::duration>{3s, 53s}));
}

TEST(FeedLifecycle, ALayoutOneLeaseEndsTheWorkerAfterOneLineAndClearsTheStaleness) {
  testing::StderrCapture log;
  Feed f;
  f.scrub_owed = true;
  f.links.leased = layout(1);
  // Neither a write prefix nor a pinned layout is there, so the worker has to end on the lease's
  // layout without needing either.
  f.links.leased->write_prefix.reset();
  f.links.pinned = std::optional<int64_t>();
  // Filled in beforehand, so that an empty record at the end proves the worker cleared it.
  f.drive->authority_stale.value = Daemon::Silence{f.t0, "held back"};
  EXPECT_FALSE(f.at(0s));
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "pelkos-daemon: Drive A: storage layout 1 has no change feed; other Macs' saves are not applied here"});
  EXPECT_FALSE(f.drive->authority_stale.value.has_value());
  // The scrub was left to this worker and no later step will come, so it has to be started on the
  // way out.
  EXPECT_EQ(f.links.scrubs, 1);
  EXPECT_EQ(f.links.passes, 0);
}

// The steps are 3 s apart because a drive whose index is being built is read at the busy cadence
// even with no mount. Two steps while it is not ready give one line and no scrub. The step at 6 s
// offers the drive and starts the scrub, and the one at 9 s must repeat neither.
TEST(FeedLifecycle, ADriveNotReadyIsBuiltFirstAndOfferedForMountingWithItsScrubOnceItsWalkCompletes) {
  testing::StderrCapture log;
  Feed f;
  f.scrub_owed = true;
  bool ready = false;
  f.links.ready = [&] { return adopt::AdoptResult<bool>(ready); };
  f.at(0s);
  f.at(3s);
  EXPECT_TRUE(f.drive->converging.load());
  EXPECT_EQ(log.count("is built from the drive's heads first and is not offered for mounting"), 1u);
  EXPECT_EQ(f.links.scrubs, 0);
  ready = true;
  f.at(6s);
  f.at(9s);
  EXPECT_FALSE(f.drive->converging.load());
  EXPECT_EQ(log.count("pelkos-daemon: Drive A: every head walked; the drive is offered for mounting"), 1u);
  EXPECT_EQ(f.links.scrubs, 1);
  EXPECT_EQ(f.links.workspace, "mac-one");
}

TEST(FeedLifecycle, AStepThatThrowsIsLoggedAndThePassComesAgainAtTheCadence) {
  testing::StderrCapture log;
  Feed f;
  f.links.synced = []() -> adopt::AdoptResult<adopt::Synced> { throw std::runtime_error("database disk image is malformed"); };
  // run_step turns a throw into a logged line and a false answer, so true here means only that the
  // step did not throw; what the worker's own step answers is dropped.
  const auto step = [&](Clock::duration t) { return run_step(f.drive->label, "feed", [&] { f.at(t); }); };
  EXPECT_FALSE(step(0s));
  EXPECT_EQ(log.count("pelkos-daemon: Drive A: feed worker: database disk image is malformed"), 1u);
  f.links.synced = [] { return adopt::AdoptResult<adopt::Synced>(adopt::Synced{}); };
  // 199 steps without a pass: the one that threw still counts as the last pass. Otherwise a broken
  // database would be tried again, and logged, four times a second.
  for (Clock::duration t = 250ms; t < 50s; t += kFeedStep) EXPECT_TRUE(step(t));
  EXPECT_EQ(f.links.passes, 1);
  EXPECT_TRUE(step(50s));
  EXPECT_EQ(f.links.passes, 2);
}

TEST(FeedConditions, WhatStopsAPassBeforeTheFeedIsReadIsTheHeadlineTheStalenessRecordShows) {
  struct Case {
    std::function<void(FakeLinks&)> arrange;
    std::string headline;
  };
  // In the order a pass meets them, from the pinned layout to the feed itself. The unreachable
  // text names the base cadence of 50 s, although the next three passes come a second apart.
  const std::vector<Case> cases = {
      {[](FakeLinks& l) { l.pinned = Err(index_error("held")); },
       "CHANGE FEED PAUSED: the drive's pinned layout cannot be read: " + index_error("held").display()},
      {[](FakeLinks& l) { l.leased.reset(); }, "the change feed waits for this drive's first credential"},
      {[](FakeLinks& l) { l.signed_on = false; }, "the change feed waits for this Mac to sign in"},
      {[](FakeLinks& l) { l.unread = "this drive has no credential"; },
       "CHANGE FEED PAUSED: no credential to read other Macs' manifests with: this drive has no credential"},
      {[](FakeLinks& l) { l.synced = [] { return adopt::AdoptResult<adopt::Synced>(Err(adopt::AdoptError(index_error("busy")))); }; },
       "CHANGE FEED NOT APPLIED: " + adopt::AdoptError(index_error("busy")).display() + "; asked again next poll"},
      {[](FakeLinks& l) { l.synced = [] { return adopt::AdoptResult<adopt::Synced>(unreachable()); }; },
       "CHANGE FEED UNREACHABLE (Unreachable): connection refused; other Macs' changes are not applied here until it "
       "answers, asked every 50s"},
  };
  for (const Case& c : cases) {
    testing::StderrCapture log;
    Feed f;
    c.arrange(f.links);
    f.at(0s);
    // A second step, which must neither say the headline again nor move the `since` of the
    // staleness record away from the start.
    f.at(250ms);
    EXPECT_EQ(log.count(c.headline), 1u) << c.headline;
    ASSERT_TRUE(f.drive->authority_stale.value.has_value()) << c.headline;
    EXPECT_EQ(f.drive->authority_stale.value->reason, c.headline);
    EXPECT_EQ(f.drive->authority_stale.value->since, f.t0);
  }
}

TEST(FeedConditions, EachOutcomeClearsTheStagesTheFeedGotPast) {
  // The last two numbers are the version and the feed sequence number, as the log line at the end
  // of this test shows them.
  const adopt::Refused refused{"F1", "the seal does not open", 7, 12};
  struct Case {
    std::string name;
    adopt::Synced outcome;
    std::vector<std::string> left;  // of gateway, gap, fetch, integrity
  };
  // A pass meets the stages in the order gateway, gap, fetch, integrity. Its outcome clears those
  // it got past, sets the one it stopped at and says nothing of the later ones, which stay as they
  // were. A gap, for example, proves that the gateway answered, but nothing was fetched or
  // verified, so those two remain.
  const std::vector<Case> cases = {
      {"fine", adopt::Synced{}, {}},
      {"gap", halted(adopt::Halt{adopt::Halt::Gap{4, 9}}), {"gap", "fetch", "integrity"}},
      {"fetch", halted(adopt::Halt{adopt::Halt::Fetch{"timed out"}}), {"fetch", "integrity"}},
      {"refused", halted(adopt::Halt{adopt::Halt::Refused{refused}}), {"integrity"}},
      {"unreachable", unreachable(), {"gateway", "gap", "fetch", "integrity"}},
  };
  // Each of these sets its stage and clears the ones before it, so all four end up set.
  const std::vector<adopt::Synced> before = {
      halted(adopt::Halt{adopt::Halt::Refused{adopt::Refused{"F0", "bad", 1, 2}}}),
      halted(adopt::Halt{adopt::Halt::Fetch{"reset"}}),
      halted(adopt::Halt{adopt::Halt::Gap{1, 3}}),
      unreachable(reach::Fault::Denied, "401"),
  };
  for (const Case& c : cases) {
    testing::StderrCapture quiet;
    Feed f;
    size_t next = 0;
    f.links.synced = [&] {
      return adopt::AdoptResult<adopt::Synced>(next < before.size() ? before[next++] : c.outcome);
    };
    // Four passes set the stages and the fifth brings the outcome under test. The kick makes each
    // step a pass; without it the cadence would let most of them go by.
    for (int i = 0; i <= 4; ++i) {
      f.drive->feed_kick.store(true);
      f.at(i * 250ms);
    }
    std::vector<std::string> left;
    for (const char* key : {"gateway", "gap", "fetch", "integrity"}) {
      if (f.w().conditions().find(key)) left.push_back(key);
    }
    EXPECT_EQ(left, c.left) << c.name;
  }
  testing::StderrCapture log;
  Feed f;
  f.links.synced = [&] { return adopt::AdoptResult<adopt::Synced>(halted(adopt::Halt{adopt::Halt::Refused{refused}})); };
  f.at(0s);
  EXPECT_EQ(log.count("pelkos-daemon: Drive A: another Mac's version 7 of F1 (feed seq 12) is REFUSED: the seal does "
                      "not open. Nothing from it on is applied and the feed holds there until it verifies"),
            1u);
}

// Five passes 50 s apart: one that only defers, two with the same changes, one that cannot reach
// the gateway and one that reads the whole feed. Applied changes are news each time, while the
// resync and the stuck versions are states, said when they begin and when they end.
TEST(FeedConditions, AppliedChangesWalksAndStuckVersionsAreSaidOnce) {
  testing::StderrCapture log;
  Feed f;
  adopt::Synced deferred_only;
  deferred_only.applied.deferred = 3;
  adopt::Synced applied;
  // The four counts from here to `deferred` all differ, so a line that mixed two of them up would
  // not match: 2 applied, 1 resolved, 4 deferred versions applied, 5 still deferred.
  applied.applied.recorded = 2;
  applied.applied.resolved = 1;
  applied.applied.retried = 4;
  applied.applied.deferred = 5;
  applied.applied.stuck = 2;
  applied.applied.first_stuck = adopt::Refused{"F9", "no longer verifies", 3, 8};
  applied.walks = {"the feed no longer holds the cursor"};
  applied.walking = true;
  // One outcome for each step; `next` is not checked against the end, so a step added below needs
  // an outcome added here.
  std::vector<adopt::Synced> passes = {deferred_only, applied, applied, unreachable(), adopt::Synced{}};
  size_t next = 0;
  f.links.synced = [&] { return adopt::AdoptResult<adopt::Synced>(passes[next++]); };
  // Stops after the unreachable pass at 150 s to check that the stuck condition outlives it; the
  // pass at 200 s is the one that clears it.
  for (int i = 0; i < 4; ++i) f.at(i * 50s);
  EXPECT_NE(f.w().conditions().find("stuck"), nullptr) << "only a pass that read the whole feed clears it";
  f.at(200s);
  const std::vector<std::string> want = {
      "pelkos-daemon: Drive A: applied 2 change(s) from other Macs (1 resolved against local work, 4 deferred "
      "version(s) applied); 5 deferred behind local work or an unknown folder",
      "pelkos-daemon: Drive A: RESYNC: the feed no longer holds the cursor; walking every head of the drive",
      "pelkos-daemon: Drive A: 2 deferred version(s) STUCK: they no longer verify, the feed is past them, and only a "
      "fix brings them back; the first is /Docs/F9.txt v3 (seq 8): no longer verifies",
      "pelkos-daemon: Drive A: the resync walk finished: every head of the drive is walked",
      "pelkos-daemon: Drive A: no deferred version is stuck any more",
  };
  for (const std::string& line : want) EXPECT_EQ(log.count(line), line.find("applied 2") != std::string::npos ? 2u : 1u) << line;
  EXPECT_EQ(log.count("change(s) from other Macs"), 2u) << "a pass that only deferred says nothing";
}

TEST(FeedConditions, TheWalkReportIsSentRecordedOnlyOnceAcceptedAndEachFailureSaidOnce) {
  const std::string refused = "gateway POST /v1/drives/01JDRIVE/walked: HTTP 500";
  struct Case {
    std::string name;
    adopt::AdoptResult<std::optional<uint64_t>> due;
    Result<std::optional<uint64_t>, std::string> answer;
    adopt::AdoptResult<void> recorded;
    std::string line;
    std::optional<std::string> left;  // the walk-report condition's message
    int recordings;                   // of the two passes, those that let the owed report go
  };
  // The report is recorded here only after the gateway has taken it: of the four cases with a
  // report due, those where it moved on or was not reached never call walk_reported.
  const std::vector<Case> cases = {
      {"not due", std::optional<uint64_t>(), std::optional<uint64_t>(), {}, "", std::nullopt, 0},
      {"unknown", Err(adopt::AdoptError(index_error("q"))), std::optional<uint64_t>(), {}, "",
       "WALK NOT REPORTED: the index cannot say whether one is due: " + adopt::AdoptError(index_error("q")).display(),
       0},
      {"accepted", std::optional<uint64_t>(4), std::optional<uint64_t>(), {},
       "pelkos-daemon: Drive A: reported its walk under incarnation 4: nothing it holds is unpublished", std::nullopt,
       2},
      // The gateway did not record it: it stays owed, sent again, and said once.
      {"moved on", std::optional<uint64_t>(4), std::optional<uint64_t>(5), {}, "",
       "the walk under incarnation 4 was not reported: the drive is at 5 now, and the walk that follows owes its own "
       "report",
       0},
      {"not sent", std::optional<uint64_t>(4), Err(refused), {}, "",
       "WALK NOT REPORTED under incarnation 4: " + refused +
           "; the authority keeps collection stopped on this drive until it is, and it is asked again next poll",
       0},
      {"not recorded", std::optional<uint64_t>(4), std::optional<uint64_t>(), Err(adopt::AdoptError(index_error("w"))),
       "pelkos-daemon: Drive A: reported its walk under incarnation 4: nothing it holds is unpublished",
       "WALK REPORTED but not recorded here: " + adopt::AdoptError(index_error("w")).display() + "; it is sent again",
       2},
  };
  for (const Case& c : cases) {
    testing::StderrCapture log;
    Feed f;
    // The answer stays the same after a report is recorded, so both passes owe one and a report
    // that goes through is logged twice, while a failure is a condition and is said once.
    f.links.due = c.due;
    f.links.reported = c.answer;
    f.links.recorded = c.recorded;
    f.at(0s);
    f.at(50s);
    if (!c.line.empty()) {
      EXPECT_EQ(log.count(c.line), 2u) << c.name;
    }
    const Conditions::Entry* left = f.w().conditions().find("walk-report");
    EXPECT_EQ(left ? std::optional<std::string>(left->message) : std::nullopt, c.left) << c.name;
    if (c.left) {
      EXPECT_EQ(log.count(*c.left), 1u) << c.name;
    }
    EXPECT_EQ(f.links.recordings, c.recordings) << c.name;
    // `*c.due` is the inner optional, so this asks whether a report is due at all and not whether
    // the incarnation is nonzero.
    EXPECT_EQ(f.links.reports, c.due.ok() && *c.due ? 2 : 0) << c.name;
  }
}

TEST(FeedConditions, ARevokedAnswerRingsTheLeaseWorkerOnEveryPass) {
  const std::string revoked = R"(gateway GET /v1/drives/01JDRIVE/changes: HTTP 401: {"error":"unauthorized","reason":"revoked"})";
  // Makes sure the gateway code takes this text for a revocation; if it did not, the ring counts
  // below would fail for a reason that has nothing to do with the worker.
  ASSERT_TRUE(gateway::revoked(revoked));
  for (bool live : {true, false}) {
    testing::StderrCapture log;
    Feed f;
    f.links.live = live;
    f.links.synced = [&] { return adopt::AdoptResult<adopt::Synced>(unreachable(reach::Fault::Denied, revoked)); };
    f.at(0s);
    f.at(50s);
    f.at(100s);
    // Three passes give three rings and three lines, unlike a condition, which is said once. When
    // the ring finds no one live, the line is left out too, as it would claim a request that was
    // not made.
    EXPECT_EQ(f.links.rings, live ? 3 : 0);
    EXPECT_EQ(log.count("the gateway told the change feed this Mac is REVOKED; asking the lease worker to re-mint now"),
              live ? 3u : 0u);
  }
}

}  // namespace
}  // namespace pelk::service
