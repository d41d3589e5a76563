/*
 * Drives a ReachWorker through step and next_step with invented instants and a fake store, so no
 * test sleeps or touches the network. Probing ties together a drive, the fake links and the
 * worker; tests set the last use, the flags, the silence and the answer, then check which probes
 * were sent, the recorded state, the back-off and the log lines. Time is passed in as offsets from
 * t0, and state carries over between steps, so the order of calls within a test matters.
 */
#include "daemon/service/workers/reach/reach_worker.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/log_capture.h"

namespace pelk::service {
namespace {

using namespace std::chrono_literals;
using Clock = ReachWorker::Clock;

// Every call makes a new object, which the worker, comparing pointers, takes for a replaced
// credential.
lease::Client client() { return std::make_shared<const s3::R2>("127.0.0.1:9", "b", "AK", "SK"); }

s3::R2Error status(uint16_t code) { return s3::R2Error::status_error("probe", "probe", code, ""); }

struct FakeLinks : ReachLinks {
  std::optional<lease::Client> current = client();
  // Longer than kProbeGap, so by default silence holds no probe back and the spacing comes from
  // the worker's own last probe.
  std::chrono::nanoseconds silence = 10s;
  // Succeeds by default, so the first signed probe proves the key and later ones go unsigned.
  std::function<Result<void, s3::R2Error>(bool signed_probe)> answer = [](bool) { return Result<void, s3::R2Error>{}; };
  std::vector<bool> probes;  // signed or not, in order

  std::optional<lease::Client> signable() override { return current; }
  std::chrono::nanoseconds silent_for(const lease::Client&) override { return silence; }
  Result<void, s3::R2Error> probe(const lease::Client&, bool signed_probe) override {
    probes.push_back(signed_probe);
    return answer(signed_probe);
  }
};

struct Probing {
  // Far from the clock's epoch, so that offsets before t0, such as a use 29 s earlier, remain
  // ordinary positive times.
  Clock::time_point t0 = Clock::time_point{} + 1000h;
  // Members initialise in declaration order: this uses t0, and the worker below needs a drive with
  // its reach set and the links, so the order must stay.
  std::shared_ptr<Daemon> drive = [this] {
    auto d = std::make_shared<Daemon>();
    d->label = "Drive A";
    d->reach = reach::Reach::configured(t0);
    return d;
  }();
  FakeLinks links;
  ReachWorker worker{drive, links};

  void used_at(Clock::duration t) {
    std::lock_guard hold(drive->last_request.lock);
    drive->last_request.value = t0 + t;
  }
  void at(Clock::duration t) { worker.step(t0 + t); }
  // The offsets of the steps of 250 ms from `from` to `until` that probed.
  std::vector<Clock::duration> probes(Clock::duration from, Clock::duration until) {
    std::vector<Clock::duration> at_probes;
    // Steps at a fixed 250 ms whatever the worker says, which shows that extra wake-ups cause no
    // extra probes.
    for (Clock::duration t = from; t <= until; t += kReachStep) {
      const size_t before = links.probes.size();
      at(t);
      if (links.probes.size() != before) at_probes.push_back(t);
    }
    return at_probes;
  }
  // The same with the thread woken only when the worker says its next step is due, as it waits on
  // the drive's bell between steps.
  std::vector<Clock::duration> woken_probes(Clock::duration from, Clock::duration until) {
    std::vector<Clock::duration> at_probes;
    // Ends only if next_step lies after t, which holds here because no flag is waiting once at(t)
    // has run.
    for (Clock::duration t = from; t <= until; t = worker.next_step(t0 + t) - t0) {
      const size_t before = links.probes.size();
      at(t);
      if (links.probes.size() != before) at_probes.push_back(t);
    }
    return at_probes;
  }
  reach::ReachState state() const { return drive->reach->state(t0).state; }
};

TEST(ReachProbes, AMountUsedInTheLastThirtySecondsIsProbedEveryTwoSecondsOfSilence) {
  testing::StderrCapture quiet;
  Probing p;
  p.used_at(0s);
  // The silence stays at 10 s, so the 2 s gap comes from the last probe. At 28 s the use is still
  // under 30 s old; at 30 s it no longer is.
  const std::vector<Clock::duration> every_two = {0s, 2s, 4s, 6s, 8s, 10s, 12s, 14s, 16s, 18s, 20s, 22s, 24s, 26s, 28s};
  EXPECT_EQ(p.probes(0s, 32s), every_two) << "the last probe comes 28 s after the mount's use; at 30 s probing stops";
  Probing woken;
  woken.used_at(0s);
  EXPECT_EQ(woken.woken_probes(0s, 32s), every_two) << "woken only when a step is due";
  EXPECT_EQ(woken.worker.next_step(woken.t0 + 40s), woken.t0 + 40s + kIdleLook) << "a drive no mount uses sleeps";
  EXPECT_EQ(p.links.probes.front(), true) << "the first probe proves the key";
  // The first success proved the key, so the following probes are unsigned.
  EXPECT_EQ(p.links.probes.back(), false);

  struct Case {
    std::optional<Clock::duration> used_ago;
    std::chrono::nanoseconds silent;
    bool probed;
  };
  // Each limit from both sides: use at 29 s and 30 s, silence at 2 s and 1999 ms, and a drive that
  // was never used.
  const std::vector<Case> cases = {
      {29s, 2s, true}, {30s, 2s, false}, {29s, 1999ms, false}, {std::nullopt, 10s, false},
  };
  for (const Case& c : cases) {
    Probing q;
    q.links.silence = c.silent;
    if (c.used_ago) q.used_at(-*c.used_ago);
    q.at(0s);
    EXPECT_EQ(q.links.probes.size(), c.probed ? 1u : 0u);
  }
}

TEST(ReachProbes, ARecheckProbesAtOnceAndSaysSoAndANudgeProbesQuietly) {
  struct Case {
    std::atomic<bool> Daemon::*flag;
    size_t lines;
  };
  // Pointers to members let one body check both flags; they differ in the log line alone, one for
  // a re-check and none for a nudge.
  for (const Case& c : {Case{&Daemon::recheck_asked, 1}, Case{&Daemon::recheck_for_pins, 0}}) {
    testing::StderrCapture log;
    Probing p;  // no mount ever used the drive
    // Neither use nor silence would allow a probe here, so any that is sent comes from the flag.
    p.links.silence = 0s;
    p.at(0s);
    EXPECT_TRUE(p.links.probes.empty());
    ((*p.drive).*c.flag).store(true, std::memory_order_release);
    EXPECT_EQ(p.worker.next_step(p.t0 + 100ms), p.t0 + 100ms) << "the ring that came with it finds a step due";
    p.at(250ms);
    EXPECT_EQ(p.links.probes.size(), 1u);
    EXPECT_FALSE(((*p.drive).*c.flag).load());
    EXPECT_EQ(log.count("pelkos-daemon: Drive A: asked to re-check the backend now (the Mac woke or its network path "
                        "changed)"),
              c.lines);
    EXPECT_EQ(log.count("pelkos-daemon: Drive A: probe moved the backend from Unknown to Online"), 1u);
    ((*p.drive).*c.flag).store(true, std::memory_order_release);
    p.at(500ms);
    // Sent 250 ms after the one before, which shows that an asked probe also ignores kProbeGap.
    EXPECT_EQ(p.links.probes.size(), 2u);
    EXPECT_EQ(log.count("probe moved"), 1u) << "a probe that leaves the kind as it was says nothing";
  }
}

TEST(ReachProbes, ASignedProbeAnsweredWithNeitherVerdictNorOutageBacksOffUntilAVerdictOrANewCredential) {
  testing::StderrCapture log;
  Probing p;
  // A 404 neither judges the key nor shows an outage, so each signed probe leads to a back-off.
  p.links.answer = [](bool) { return Result<void, s3::R2Error>(Err(status(404))); };
  std::vector<int64_t> waits;
  for (int i = 0; i < 8; ++i) {
    p.drive->recheck_for_pins.store(true);
    // Ten minutes equals the longest back-off, and a wait is over at its exact end, so all eight
    // nudges probe.
    p.at(i * 10min);
    waits.push_back(p.worker.back_off().value_or(0s).count());
  }
  // Doubling from 30 reaches 480, then 960 is cut to 600 and stays there.
  EXPECT_EQ(waits, (std::vector<int64_t>{30, 60, 120, 240, 480, 600, 600, 600}));
  EXPECT_EQ(p.state(), reach::ReachState::Unknown) << "a back-off leaves the state alone";
  EXPECT_EQ(log.count("pelkos-daemon: Drive A: the backend answered a signed probe with neither a verdict on this "
                      "Mac's key nor an outage, so the drive stays Unknown and the next one waits 30s: "),
            1u);

  // Inside the back-off a nudge sends nothing; a new credential may probe at once.
  p.drive->recheck_for_pins.store(true);
  // The last probe, at 70 min, set a 600 s wait, so one second later the count is still eight.
  p.at(70min + 1s);
  EXPECT_EQ(p.links.probes.size(), 8u);
  p.links.current = client();
  p.drive->recheck_for_pins.store(true);
  p.at(70min + 2s);
  EXPECT_EQ(p.links.probes.size(), 9u);
  // The new credential dropped the 600 s wait, so its own 404 starts again at 30 s.
  EXPECT_EQ(p.worker.back_off(), std::chrono::seconds(30));

  // A 403 is a verdict: Denied, and the back-off is forgotten.
  p.links.answer = [](bool) { return Result<void, s3::R2Error>(Err(status(403))); };
  // Another new client is needed, or the 30 s wait set a second earlier would swallow this nudge.
  p.links.current = client();
  p.drive->recheck_for_pins.store(true);
  p.at(70min + 3s);
  EXPECT_EQ(p.worker.back_off(), std::nullopt);
  EXPECT_EQ(p.state(), reach::ReachState::Denied);
  EXPECT_EQ(log.count("probe moved the backend from Unknown to Denied: the backend refused this Mac's credential: probe: "), 1u);
}

TEST(ReachProbes, AFailedProbeRecordsTheFaultItsAnswerStandsFor) {
  struct Case {
    s3::R2Error error;
    reach::Fault fault;
  };
  // The configuration error has neither the Http nor the Status kind and so falls through to
  // Content.
  const std::vector<Case> cases = {
      {s3::R2Error::http("connection refused"), reach::Fault::Unreachable},
      {status(408), reach::Fault::Unreachable}, {status(429), reach::Fault::Unreachable},
      {status(301), reach::Fault::Unreachable}, {status(503), reach::Fault::Unreachable},
      {status(401), reach::Fault::Denied},      {status(403), reach::Fault::Denied},
      {status(404), reach::Fault::Content},     {s3::R2Error::config("no endpoint"), reach::Fault::Content},
  };
  for (const Case& c : cases) EXPECT_EQ(probe_fault(c.error), c.fault) << c.error.text();

  // With the key proven, a failing unsigned probe is recorded, never backed off.
  testing::StderrCapture quiet;
  Probing p;
  p.drive->recheck_for_pins.store(true);
  // Proves the key with the default success; the failing answer is set only afterwards, so the
  // next probe is unsigned.
  p.at(0s);
  p.links.answer = [](bool) { return Result<void, s3::R2Error>(Err(s3::R2Error::http("connection refused"))); };
  p.drive->recheck_for_pins.store(true);
  p.at(250ms);
  EXPECT_EQ(p.links.probes, (std::vector<bool>{true, false}));
  EXPECT_EQ(p.state(), reach::ReachState::Unreachable);
  EXPECT_EQ(p.worker.back_off(), std::nullopt);
}

TEST(ReachProbes, NoSigningCredentialMeansNoProbe) {
  testing::StderrCapture quiet;
  Probing p;
  p.links.current.reset();
  // Even an explicit re-check sends nothing, because the step ends as soon as no client can sign.
  p.drive->recheck_asked.store(true);
  p.at(0s);
  EXPECT_TRUE(p.links.probes.empty());
}

}  // namespace
}  // namespace pelk::service
