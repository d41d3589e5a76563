/*
 * Runs drive credentials against a test gateway and a clock moved by hand. Some tests build a
 * LeaseWorker and call pass on the test's own thread, where its naps move the clock at once;
 * others call open_credentials and steer the background threads by waiting until a nap has begun
 * and then advancing the clock. Outcomes are read from captured log lines, the gateway's request
 * count, the live client and the layout slot. Clocks and handovers that background threads use are
 * kept until the process ends.
 */
#include "daemon/service/drives/credentials/credentials.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "daemon/service/drives/credentials/lease_worker.h"
#include "daemon/service/drives/credentials/signable.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::service {
namespace {

using namespace std::chrono_literals;
using gateway::Moment;
using standin::Fault;
using testing::eventually;

// A clock the test moves by hand. On the test's own thread, naps that are not rung and sleeps
// move it forward by their length at once; on any other thread they wait until the test has moved
// it that far (or the bell rings).
struct HandClock {
  // Guards now and entered; it is not held during calls into the live client.
  std::mutex mu;
  std::condition_variable cv;
  std::chrono::nanoseconds now{0};
  uint64_t entered = 0;  // naps and sleeps other threads have begun
  const Moment base = Moment::now();
  const std::thread::id owner = std::this_thread::get_id();

  std::chrono::nanoseconds at() {
    std::lock_guard<std::mutex> lock(mu);
    return now;
  }
  void advance(std::chrono::nanoseconds d) {
    {
      std::lock_guard<std::mutex> lock(mu);
      now += d;
    }
    cv.notify_all();
  }
  bool wait_until(std::chrono::nanoseconds target, lease::LiveR2* live) {
    // nap(0ns) polls the bell without waiting. If it rang, time stays put and the caller sees a
    // rung nap; otherwise the clock jumps to the target, but is not turned back if it has already
    // passed it.
    if (std::this_thread::get_id() == owner) {
      if (live != nullptr && live->nap(0ns)) return true;
      std::lock_guard<std::mutex> lock(mu);
      if (now < target) now = target;
      return false;
    }
    std::unique_lock<std::mutex> lock(mu);
    // Counted after the caller has fixed its target, so once begun sees this nap, advancing the
    // clock by its length is certain to end it.
    entered++;
    bool rung = false;
    while (now < target) {
      lock.unlock();
      rung = live != nullptr && live->nap(0ns);
      lock.lock();
      if (rung) break;
      // A ring does not notify this condition variable, so the loop looks again every 10 ms; an
      // advance wakes it sooner.
      cv.wait_for(lock, 10ms);
    }
    return rung;
  }
  // The functions hold a pointer to this object, so it must outlive every worker given the clock.
  // Each nap is measured from the moment it is called: 5 s begun at 1800 s ends at 1805 s.
  LeaseClock clock() {
    LeaseClock c;
    c.moment = [this] { return base.plus(at()); };
    c.steady = [this] { return std::chrono::steady_clock::time_point(at()); };
    c.nap = [this](lease::LiveR2& live, std::chrono::nanoseconds d) { return wait_until(at() + d, &live); };
    c.sleep = [this](std::chrono::nanoseconds d) { wait_until(at() + d, nullptr); };
    return c;
  }
  // Returns once other threads have begun `n` naps or sleeps in all.
  bool begun(uint64_t n) {
    // The count runs from the clock's creation, not from the last call, so a test waits for 1,
    // then 2, then 3. Naps on the test's own thread are not in it.
    return eventually([&] {
      std::lock_guard<std::mutex> lock(mu);
      return entered >= n;
    });
  }
};

const std::string kDrive = "01hzzzzzzzzzzzzzzzzzzzzzzz";

// Keeps an object for the rest of the process: the worker threads open_credentials starts never
// end, and go on napping on a test's clock, which nothing moves again.
template <class T>
T& kept(T* made) {
  static std::mutex mu;
  // Allocated and not deleted, so it is not destroyed at exit while worker threads may still be
  // using what it holds.
  static auto* all = new std::vector<std::shared_ptr<void>>();
  std::lock_guard<std::mutex> lock(mu);
  all->push_back(std::shared_ptr<T>(made));
  return *made;
}

struct Credentials : ::testing::Test {
  // Must run before worker or open_credentials, which need the gateway's address. The token handed
  // over is the one the gateway is told to accept.
  void start(standin::Options opt = {}) {
    opt.db_path = dir.join("gateway.db");
    opt.store_endpoint = "http://127.0.0.1:9";
    opt.tokens = {kSession};
    std::string why;
    gw = standin::Standin::start(opt, &why);
    ASSERT_TRUE(gw) << why;
    handover.hand("org-1", kSession);
  }
  // Counts the lease requests that reached the gateway, which is how the tests tell a cached
  // answer from a new one.
  size_t lease_requests() const { return gw->requests("credentials").size(); }

  // A worker driven pass by pass on the test's thread, starting from nothing installed.
  std::unique_ptr<LeaseWorker> worker() {
    // A new source each time, with nothing cached, so the worker's first pass has to ask the
    // gateway.
    auto made = leases_now(gw->base(), handover, hand.clock());
    EXPECT_TRUE(made.ok());
    return std::make_unique<LeaseWorker>("drv", kDrive, gw->base(), live, slot,
                                         LeaseStart{std::move(made).value(), {}, {}}, handover, hand.clock());
  }
  // client() yields either a client or the text saying why there is none; reason gives that text,
  // or an empty one while a client is installed.
  bool has_client() const { return std::holds_alternative<lease::Client>(live->client()); }
  std::string reason() const {
    auto c = live->client();
    return std::holds_alternative<std::string>(c) ? std::get<std::string>(c) : "";
  }

  static constexpr const char* kSession = "SESSION-TOKEN-7f3a";
  testing::TempDir dir;
  testing::StderrCapture err;
  std::unique_ptr<standin::Standin> gw;
  // This and the clock live in kept storage, since workers and watchers go on using both after the
  // fixture is gone.
  Handover& handover = kept(new Handover());
  HandClock& hand = kept(new HandClock());
  // The helpers read this client, so a test that opens a drive assigns opened.live here before
  // asking has_client or reason.
  std::shared_ptr<lease::LiveR2> live = lease::LiveR2::waiting("not leased yet");
  std::shared_ptr<LayoutSlot> slot = std::make_shared<LayoutSlot>();
};

TEST_F(Credentials, InstallsTheFirstLeaseThenOnlyOneWithANewExpiry) {
  start();
  auto w = worker();
  // The pass naps 5 s before it asks, so this lease is minted at 5 s, falls due for refresh at
  // 1805 s and expires at 3605 s.
  w->pass();
  EXPECT_EQ(err.count("pelkos-daemon: drv: leased a credential, scoped to d/" + kDrive +
                      "/ (object-read-write), good for 3600s; every fetch and upload in flight now signs with it"),
            1u);
  EXPECT_TRUE(has_client());
  ASSERT_TRUE(slot->get());
  EXPECT_EQ(slot->get()->prefix, "d/" + kDrive + "/");
  w->pass();  // the cached lease again: nothing installed, nothing logged
  EXPECT_EQ(lease_requests(), 1u);
  EXPECT_EQ(err.count("credential, scoped to"), 1u);
  hand.advance(1800s);  // the refresh time
  w->pass();
  EXPECT_EQ(lease_requests(), 2u);
  EXPECT_EQ(err.count("pelkos-daemon: drv: REFRESHED this drive's credential, scoped to d/" + kDrive +
                      "/ (object-read-write), good for 3600s"),
            1u);
}

TEST_F(Credentials, ALeaseOverAnotherPrefixUnderANewSessionIsRefusedAsMoved) {
  start();
  auto w = worker();
  w->pass();
  ASSERT_TRUE(has_client());
  // Contains the drive id, so the check on naming the drive passes and the change of prefix alone
  // is what gets refused.
  const std::string elsewhere = "d/" + kDrive + "/elsewhere/";
  gw->set_fault("credentials",
                Fault{Fault::Kind::Status, -1, "",
                      R"({"accessKeyId":"AK","secretAccessKey":"SK","sessionToken":"ST",)"
                      R"("endpoint":"http://127.0.0.1:9","bucket":"pelk","prefix":")" + elsewhere +
                          R"(","scope":"object-read-write","expires_in_seconds":3600,"refresh_in_seconds":1800})",
                      201});
  // The same token handed over again still counts as a new session; without it the cached lease
  // would answer and the new prefix would not be seen.
  handover.hand("org-1", kSession);
  w->pass();
  EXPECT_EQ(err.count("pelkos-daemon: drv: REFUSING A MISMATCHED CREDENTIAL: this drive's credential moved from d/" +
                      kDrive + "/ to " + elsewhere + " under a running daemon"),
            1u)
      << err.text();
  EXPECT_TRUE(live->terminal());
  EXPECT_EQ(slot->get()->prefix, "d/" + kDrive + "/");
}

TEST_F(Credentials, RingsReMintSpacedFiveTenThenTwentySeconds) {
  start();
  auto w = worker();
  std::vector<std::chrono::nanoseconds> mints;
  auto ring_and_pass = [&] {
    // A pass may wait on the clock before it mints, so the time is read afterwards, and it is
    // recorded only if a request went out.
    size_t before = lease_requests();
    live->ring();
    w->pass();
    if (lease_requests() > before) mints.push_back(hand.at());
  };
  ring_and_pass();  // at 0 s
  hand.advance(1s);
  ring_and_pass();  // at 1 s: waits out 10 s from the last
  ring_and_pass();  // the ring that came at 2 s, kept: 20 s more
  // The gaps are 10 s and 20 s: the ring made at 1 s waits until 10 s, the one made at 10 s until
  // 30 s.
  EXPECT_EQ(mints, (std::vector<std::chrono::nanoseconds>{0s, 10s, 30s}));
  EXPECT_EQ(err.count("this drive's credential was refused before its lease said it would expire"), 3u);
  hand.advance(25s);  // a pause of more than twice the last delay: at once again
  ring_and_pass();
  // 30 s plus the pause of 25 s: the mint adds no wait of its own.
  EXPECT_EQ(mints.back(), 55s);
}

TEST_F(Credentials, ARevokedRenewalDropsTheWriteClientAndRecordsCauseTwo) {
  standin::Options opt;
  opt.storage_layout = 2;
  // A read-only scope together with a workspace gives the drive a separate write client, which the
  // revocation has to remove.
  opt.scope = "object-read-only";
  opt.workspace = true;
  start(opt);
  auto w = worker();
  w->pass();
  ASSERT_TRUE(has_client());
  ASSERT_TRUE(slot->get() && slot->get()->write_client);
  EXPECT_EQ(slot->get()->write_client->prefix(), "d/" + kDrive + "/w/" + kSession + "/p");

  gw->set_fault("credentials", Fault{Fault::Kind::Revoked});
  hand.advance(1795s);  // minted after the first 5 s nap: the next pass naps up to its refresh time
  w->pass();
  // Minted at 5 s for 3600 s, the lease would run to 3605 s; the refusal comes at 1805 s, which
  // leaves the 1800 s in the line.
  EXPECT_EQ(err.count("pelkos-daemon: drv: this Mac was REVOKED, so its credential is dropped NOW rather than at "
                      "its expiry 1800s from now"),
            1u) << err.text();
  ASSERT_TRUE(slot->get());
  EXPECT_FALSE(slot->get()->write_client);
  EXPECT_TRUE(live->terminal());
  EXPECT_EQ(reason().rfind("this Mac's access to drive " + kDrive + " was REVOKED: ", 0), 0u) << reason();

  auto reach = reach::Reach::configured();
  // signable returns the reason in place of a client and records the refusal in reach as a side
  // effect, which the next two checks read.
  EXPECT_TRUE(std::holds_alternative<std::string>(signable(*live, *reach)));
  EXPECT_EQ(reach->state().state, reach::ReachState::Denied);
  EXPECT_EQ(reach->state().code, uint8_t{2});

  const size_t asked = lease_requests();
  w->pass();  // refused on this session: nothing more is asked
  EXPECT_EQ(lease_requests(), asked);
}

// The program hands its daemon the device session the gateway opened for it; when the gateway ends
// it for the device's removal, the daemon's next lease is refused with the gateway's reason, and the
// drive's reachability records the cause the program words the refusal by: this device's access
// was removed, not a credential that signing in again would renew.
TEST_F(Credentials, ASessionTheGatewayRevokedRecordsCauseTwo) {
  start();
  gw->add_person(standin::Person{"id-ann", "ann@example.test"});
  gw->add_org("org-1", "Atlas");
  gw->add_member("org-1", "id-ann", "member");
  standin::AppDevice desk;
  desk.identity_id = "id-ann";
  desk.name = "Desk";
  desk.approved_in = {"org-1"};
  const std::string session = gw->open_session(gw->add_device(desk), "org-1");
  // Replaces the session that start handed over, and comes before worker, since leases_now reads
  // the session held at that moment.
  handover.hand("org-1", session);
  auto w = worker();
  w->pass();
  ASSERT_TRUE(has_client()) << reason();

  gw->end_token(session, "revoked");
  hand.advance(1795s);
  w->pass();
  ASSERT_TRUE(live->terminal()) << reason();
  auto reach = reach::Reach::configured();
  EXPECT_TRUE(std::holds_alternative<std::string>(signable(*live, *reach)));
  EXPECT_EQ(reach->state().state, reach::ReachState::Denied);
  EXPECT_EQ(reach->state().code, uint8_t{2}) << reason();
}

TEST_F(Credentials, ARefusedRenewalKeepsReadingUntilTheLeaseExpires) {
  standin::Options opt;
  // With 2400 s the lease minted at 5 s ends at 2405 s; refused at 1805 s, it has the 600 s left
  // that the log line gives.
  opt.expires_in = 2400;
  start(opt);
  auto w = worker();
  w->pass();
  gw->set_fault("credentials", Fault{Fault::Kind::Status, -1, "", R"({"reason":"forbidden"})", 403});
  hand.advance(1795s);
  w->pass();
  EXPECT_EQ(err.count("the gateway REFUSED to renew this drive's credential and that is not an outage, so it "
                      "will not be retried on this session"),
            1u);
  EXPECT_EQ(err.count("This drive reads for 600s more and then stops."), 1u) << err.text();
  EXPECT_TRUE(has_client());

  // The passes ran on the test's thread and are not counted, so the one sleep begun belongs to a
  // background thread.
  ASSERT_TRUE(hand.begun(1));  // the expiry watcher
  // Now 2404 s: one second short of the expiry, the client must still be there.
  hand.advance(599s);
  EXPECT_TRUE(has_client());
  hand.advance(1s);
  EXPECT_TRUE(eventually([&] { return live->terminal(); }));
  EXPECT_TRUE(eventually([&] {
    return err.count("pelkos-daemon: drv: the refused credential has now expired; only resident blocks can be "
                     "served") == 1;
  }));
}

TEST_F(Credentials, APrefixThatDoesNotNameTheDriveIsRefusedAtOpenAndAtTheFirstPass) {
  start();
  const std::string body =
      R"({"accessKeyId":"AKIA-VISIBLE","secretAccessKey":"SECRET-KEY-91c2","sessionToken":"STORE-TOKEN-44b0",)"
      R"("endpoint":"http://127.0.0.1:9","bucket":"pelk","prefix":"d/another-drive/","scope":"object-read-write",)"
      R"("expires_in_seconds":3600,"refresh_in_seconds":1800})";
  gw->set_fault("credentials", Fault{Fault::Kind::Status, -1, "", body, 201});
  CredentialSource source{gw->base(), {}, &handover, hand.clock()};
  DriveCredentials opened = open_credentials(source, kDrive, "drv", std::nullopt);
  ASSERT_TRUE(opened.live && opened.layout);
  const std::string refusal = "pelkos-daemon: drv: REFUSING A MISMATCHED CREDENTIAL: the gateway minted a "
                              "credential scoped to d/another-drive/, which does not name drive " + kDrive;
  EXPECT_EQ(err.count(refusal), 1u);
  EXPECT_TRUE(opened.live->terminal());
  EXPECT_FALSE(opened.layout->get());

  ASSERT_TRUE(hand.begun(1));  // the worker's first nap
  hand.advance(5s);
  EXPECT_TRUE(eventually([&] { return err.count(refusal) == 2; }));
  ASSERT_TRUE(hand.begun(2));
  hand.advance(3600s);
  // The third nap shows that the pass after the 3600 s is over, so the count below covers it: the
  // one request was made at open, and the worker sent none.
  ASSERT_TRUE(hand.begun(3));
  EXPECT_EQ(lease_requests(), 1u);
  EXPECT_FALSE(opened.layout->get());
}

TEST_F(Credentials, AFirstLeaseLaterThanTheWaitIsAdmittedAtTheWorkersFirstTick) {
  start();
  // The opening wait runs on real time rather than on the hand clock, so the answer really has to
  // be held back for longer than 1000 ms.
  gw->set_fault("credentials", Fault{Fault::Kind::Delay, 1, "", "{}", 500, 3000});
  CredentialSource source{gw->base(), {}, &handover, hand.clock()};
  DriveCredentials opened = open_credentials(source, kDrive, "drv", kFirstLeaseWait);
  ASSERT_TRUE(opened.live && opened.layout);
  EXPECT_EQ(err.count("pelkos-daemon: drv: DEGRADED: the gateway did not answer drive " + kDrive +
                      "'s first lease request within 1000 ms, so the drive opens without a credential: listings and "
                      "resident blocks are served now, and nothing else can be read until the request still in "
                      "flight lands and the lease worker's next tick (up to 5s later) admits it; this daemon will "
                      "NOT use a static key instead"),
            1u)
      << err.text();
  live = opened.live;
  EXPECT_EQ(reason(), "the gateway did not answer this drive's first lease request within 1000 ms; still waiting on it");
  EXPECT_FALSE(live->terminal());

  ASSERT_TRUE(hand.begun(1));  // the answer landed: the worker naps
  // The hand clock stood at 0 when the lease was granted; admitted 5 s later, it has 3595 s of its
  // 3600 s left.
  hand.advance(5s);
  EXPECT_TRUE(eventually([&] {
    return err.count("pelkos-daemon: drv: leased a credential, scoped to d/" + kDrive +
                     "/ (object-read-write), good for 3595s") == 1;
  })) << err.text();
  EXPECT_TRUE(has_client());
  EXPECT_EQ(lease_requests(), 1u);
}

TEST_F(Credentials, ADriveOpenedBeforeSignInLeasesOnceTheSessionIsHandedDown) {
  start();
  // A handover of its own, because start has already handed a session to the fixture's.
  Handover& later = kept(new Handover());
  CredentialSource source{gw->base(), {}, &later, hand.clock()};
  DriveCredentials opened = open_credentials(source, kDrive, "drv", std::nullopt);
  live = opened.live;
  EXPECT_EQ(err.count("pelkos-daemon: drv: waiting for this Mac to sign in before it can lease a credential for "
                      "drive " + kDrive + "; only resident blocks can be served until it does, and this daemon "
                      "will NOT use a static key instead: r2 config: this Mac has not signed in yet"),
            1u);
  EXPECT_FALSE(has_client());
  EXPECT_FALSE(live->terminal());

  ASSERT_TRUE(hand.begun(1));
  hand.advance(5s);
  // The second nap follows a whole pass without a session, so the two counts below include that
  // pass.
  ASSERT_TRUE(hand.begun(2));
  EXPECT_EQ(err.count("pelkos-daemon: drv: r2 config: this Mac has not signed in yet"), 1u);  // said once
  EXPECT_EQ(lease_requests(), 0u);

  // Handed over before the clock moves, so the pass that the advance sets off finds the session.
  later.hand("org-1", kSession);
  hand.advance(5s);
  EXPECT_TRUE(eventually([&] { return has_client(); }));
  EXPECT_EQ(err.count("pelkos-daemon: drv: leasing through the session this Mac just signed in with"), 1u);
  // The client is swapped in before its line is said.
  EXPECT_TRUE(eventually([&] { return err.count("pelkos-daemon: drv: leased a credential") == 1; })) << err.text();
}

TEST_F(Credentials, AFailedLeaseIsAskedAgainOnlyWhenItIsAnOutage) {
  start();
  struct Case {
    Fault fault;
    std::string line;
    bool terminal;
    size_t asked_after_three_passes;
  };
  const Case cases[] = {
      {Fault{Fault::Kind::Status, -1, "", R"({"reason":"busy"})", 503},
       "pelkos-daemon: drv: NO LIVE CREDENTIAL: r2 POST v1/drives/" + kDrive +
           "/credentials: HTTP 503: {\"reason\":\"busy\"}; still asking the gateway every 5s",
       false, 3},
      {Fault{Fault::Kind::Status, -1, "", R"({"reason":"forbidden"})", 403},
       "pelkos-daemon: drv: LEASE REFUSED and that is not an outage, so it will not be retried on this session: "
       "r2 POST v1/drives/" + kDrive + "/credentials: HTTP 403: {\"reason\":\"forbidden\"}. Only resident blocks "
       "can be served until this Mac signs in again.",
       true, 1},
  };
  // Declared outside the loop because the worker of the last case, refused with 403, is used again
  // after it.
  std::unique_ptr<LeaseWorker> w;
  for (const Case& c : cases) {
    gw->forget_requests();
    gw->set_fault("credentials", c.fault);
    // Each case gets a client of its own, since a refusal marks the client terminal.
    live = lease::LiveR2::waiting("not leased yet");
    w = worker();
    // Three passes show the difference: the 503 is asked about three times, the 403 once, and
    // either line is logged once.
    for (int i = 0; i < 3; ++i) w->pass();
    EXPECT_EQ(err.count(c.line), 1u) << err.text();  // said once
    EXPECT_EQ(live->terminal(), c.terminal);
    EXPECT_FALSE(has_client());
    EXPECT_EQ(lease_requests(), c.asked_after_three_passes);
    gw->clear_faults();
  }
  // A new sign-in after the refusal clears it and leases again.
  handover.hand("org-1", kSession);
  w->pass();
  EXPECT_TRUE(has_client());
  EXPECT_EQ(err.count("pelkos-daemon: drv: leasing through the session this Mac just signed in with"), 1u);
}

TEST_F(Credentials, OnlyAGrantThatCannotWriteSaysSo) {
  struct Case {
    std::string scope;
    bool workspace;
    bool said;
  };
  const Case cases[] = {{"object-read-write", false, false}, {"object-read-only", false, true},
                        {"object-read-only", true, false}};
  for (const Case& c : cases) {
    standin::Options opt;
    opt.scope = c.scope;
    opt.workspace = c.workspace;
    if (c.workspace) opt.storage_layout = 2;
    // The old gateway is released first, because the new one is given the same database path.
    gw.reset();
    start(opt);
    testing::StderrCapture seen;
    CredentialSource source{gw->base(), {}, &handover, hand.clock()};
    DriveCredentials opened = open_credentials(source, kDrive, "drv", std::nullopt);
    EXPECT_EQ(seen.count("pelkos-daemon: drv: signing with a LEASED credential from the control plane, scoped to d/" +
                         kDrive + "/ (" + c.scope + "), good for 3600s and refreshed before it expires"),
              1u)
        << seen.text();
    EXPECT_EQ(seen.count("pelkos-daemon: drv: this grant is " + c.scope +
                         ": every save will be REFUSED by R2 until it is widened"),
              c.said ? 1u : 0u);
    ASSERT_TRUE(opened.layout->get());
    // The third case has a read-only scope and yet a write client, which is why no warning is
    // expected for it.
    EXPECT_EQ(bool(opened.layout->get()->write_client), c.workspace);
  }
}

// No credential and no session token is ever written to a log line or an error text, whichever
// way the lease goes.
TEST_F(Credentials, NoCredentialOrSessionTokenReachesALogLineOrAnErrorText) {
  start();
  const std::string secrets[] = {kSession, "SECRET-KEY-91c2", "STORE-TOKEN-44b0"};
  const std::string leaked = R"("secretAccessKey":"SECRET-KEY-91c2","sessionToken":"STORE-TOKEN-44b0")";
  std::vector<std::string> texts;
  // A refusal, an outage, a success whose body lacks most fields, and a complete lease for another
  // drive. Each carries the secret key and store token in its body, where an error text could pick
  // them up.
  const Fault faults[] = {
      Fault{Fault::Kind::Status, -1, "", "{\"reason\":\"forbidden\"," + leaked + "}", 403},
      Fault{Fault::Kind::Status, -1, "", "{\"detail\":\"busy\"," + leaked + "}", 503},
      Fault{Fault::Kind::Status, -1, "", "{" + leaked + ",\"prefix\":\"d/x/\"}", 201},
      Fault{Fault::Kind::Status, -1, "",
            R"({"accessKeyId":"AK","secretAccessKey":"SECRET-KEY-91c2","sessionToken":"STORE-TOKEN-44b0",)"
            R"("endpoint":"http://127.0.0.1:9","bucket":"pelk","prefix":"d/x/","scope":"s",)"
            R"("expires_in_seconds":3600,"refresh_in_seconds":1800})",
            201},
  };
  for (const Fault& f : faults) {
    gw->set_fault("credentials", f);
    live = lease::LiveR2::waiting("not leased yet");
    auto w = worker();
    w->pass();
    texts.push_back(reason());
    gw->clear_faults();
  }
  // A first lease at open, installed, then revoked.
  CredentialSource source{gw->base(), {}, &handover, hand.clock()};
  DriveCredentials opened = open_credentials(source, kDrive, "drv", std::nullopt);
  ASSERT_TRUE(opened.live);
  auto revoked = worker();
  revoked->pass();
  gw->set_fault("credentials", Fault{Fault::Kind::Revoked});
  hand.advance(1800s);
  revoked->pass();
  texts.push_back(reason());
  auto reach = reach::Reach::configured();
  (void)signable(*live, *reach);
  // The message kept for reachability is an error text as well, so it is searched along with the
  // reasons.
  texts.push_back(reach->state().message.value_or(""));

  // Read once at the end, so it covers the loop, the open and the revocation.
  const std::string log = err.text();
  for (const std::string& secret : secrets) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in the log:\n" << log;
    for (const std::string& t : texts) EXPECT_EQ(t.find(secret), std::string::npos) << secret << " in: " << t;
  }
}

TEST(StaticCredentials, OnlyALoopbackFixtureOrATemporaryKeyIsUsed) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> settings;
    bool live;
    std::string line;
    std::string prefix;
  };
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"PELKOS_R2_BUCKET", "b"}, {"PELKOS_R2_ACCESS_KEY_ID", "AK"}, {"PELKOS_R2_SECRET_ACCESS_KEY", "SECRET-3d"}};
  // Adds the bucket and key pair to a case; the last row does without them to reach the error for
  // an unset bucket.
  auto with = [&](std::vector<std::pair<std::string, std::string>> more) {
    more.insert(more.end(), keys.begin(), keys.end());
    return more;
  };
  // The same cloud settings are refused without a session token and used with one, while a
  // loopback endpoint needs no token.
  const Case cases[] = {
      {with({{"PELKOS_R2_ACCOUNT_ID", "acct"}, {"PELKOS_R2_HOST_SUFFIX", "store.test"}}), false,
       "pelkos-daemon: drv: REFUSING the PELKOS_R2_* credential: it is a PERMANENT bucket-wide key", ""},
      {with({{"PELKOS_R2_ACCOUNT_ID", "acct"}, {"PELKOS_R2_HOST_SUFFIX", "store.test"},
             {"PELKOS_R2_SESSION_TOKEN", "TEMP-TOKEN-1"}}),
       true, "pelkos-daemon: drv: signing with a LOCAL PELKOS_R2_* credential", "pelkos-dev"},
      {with({{"PELKOS_R2_ENDPOINT", "127.0.0.1:9000"}}), true,
       "pelkos-daemon: drv: signing with a LOCAL PELKOS_R2_* credential (PELK_GATEWAY_URL is unset)", "pelkos-dev"},
      {with({{"PELKOS_R2_ENDPOINT", "127.0.0.1:9000"}, {"PELKOS_R2_PREFIX", "/mine/"}}), true,
       "signing with a LOCAL", "mine"},
      {{{"PELKOS_R2_ENDPOINT", "127.0.0.1:9000"}}, false,
       "pelkos-daemon: drv: only resident blocks can be served: r2 config: PELKOS_R2_BUCKET is unset", ""},
  };
  for (const Case& c : cases) {
    testing::StderrCapture err;
    CredentialSource source{std::nullopt, env::Settings::from_pairs(c.settings)};
    DriveCredentials got = open_credentials(source, kDrive, "drv", std::nullopt);
    EXPECT_EQ(err.count(c.line), 1u) << c.line << "\n" << err.text();
    // A static credential has no layout slot, whether or not a client came out.
    EXPECT_FALSE(got.layout);
    ASSERT_EQ(bool(got.live), c.live) << c.line;
    if (!c.live) continue;
    EXPECT_TRUE(got.live->is_fixed());
    auto client = std::get<lease::Client>(got.live->client());
    // "/mine/" loses its outer slashes and gives "mine"; with no prefix set the client gets
    // "pelkos-dev".
    EXPECT_EQ(client->prefix(), c.prefix);
    EXPECT_EQ(err.text().find("SECRET-3d"), std::string::npos);
    EXPECT_EQ(err.text().find("TEMP-TOKEN-1"), std::string::npos);
  }
}

TEST(Handover, CountsHandoversAndHoldsTheLastSession) {
  Handover h;
  EXPECT_EQ(h.generation(), 0u);
  EXPECT_FALSE(h.held());
  auto none = leases_now("http://127.0.0.1:9", h);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().text(),
            "r2 config: this Mac has not signed in yet, so the control plane has no session to mint with");
  h.hand("org-1", "t1");
  h.hand("org-2", "t2");
  // Two handovers give generation 2, but the second session alone is held.
  EXPECT_EQ(h.generation(), 2u);
  ASSERT_TRUE(h.held());
  EXPECT_EQ(h.held()->org, "org-2");
  EXPECT_EQ(h.held()->token, "t2");
  auto made = leases_now("http://127.0.0.1:9", h);
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(made.value().generation, 2u);
}

}  // namespace
}  // namespace pelk::service
