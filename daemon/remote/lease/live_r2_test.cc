#include "daemon/remote/lease/live_r2.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "daemon/remote/lease/refusing_store.h"
#include "testing/log_capture.h"

namespace pelk::lease {
namespace {

using namespace std::chrono_literals;

R2 client_for(const std::string& endpoint, const std::string& key) { return R2(endpoint, "b", key, "secret"); }

Client current_client(const LiveR2& live) {
  Current c = live.client();
  EXPECT_TRUE(std::holds_alternative<Client>(c));
  return std::holds_alternative<Client>(c) ? std::get<Client>(c) : nullptr;
}

std::function<Result<s3::Object, R2Error>(const R2&)> read_k() {
  return [](const R2& c) { return c.get("k", 100); };
}

TEST(LiveR2Bell, RenewalReturnsWhatTheLeaseWorkerRecords) {
  auto live = LiveR2::leased(client_for("127.0.0.1:1", "A"));
  Client used = current_client(*live);

  // Another worker already installed a fresh client: it comes back at once, without a ring.
  live->swap(client_for("127.0.0.1:1", "B"));
  Current fresh = live->renew(used, 5s);
  ASSERT_TRUE(std::holds_alternative<Client>(fresh));
  EXPECT_EQ(std::get<Client>(fresh)->creds().access_key_id, "B");
  EXPECT_FALSE(live->nap(0ns));

  // A refusal recorded while a renewal waits wakes it with the text.
  Client b = std::get<Client>(fresh);
  std::thread worker([&] {
    EXPECT_TRUE(live->nap(5s));
    live->refuse("revoked by the gateway");
  });
  Current refused = live->renew(b, 5s);
  worker.join();
  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  EXPECT_EQ(std::get<std::string>(refused), "revoked by the gateway");
  EXPECT_TRUE(live->terminal());

  live->swap(client_for("127.0.0.1:1", "C"));
  EXPECT_FALSE(live->terminal());
  Client c = current_client(*live);
  Current timed_out = live->renew(c, 1s);
  EXPECT_EQ(std::get<std::string>(timed_out), "no fresh credential within 1s");
  EXPECT_TRUE(live->nap(0ns));  // the renewal rang
  EXPECT_FALSE(live->nap(10ms));

  // refuse_if only marks the client it names.
  EXPECT_FALSE(live->refuse_if(b, "stale"));
  EXPECT_EQ(current_client(*live), c);
  EXPECT_TRUE(live->refuse_if(c, "expired and refused"));
  EXPECT_EQ(std::get<std::string>(live->client()), "expired and refused");

  auto fixed = LiveR2::fixed(client_for("127.0.0.1:1", "F"));
  EXPECT_EQ(std::get<std::string>(fixed->renew(current_client(*fixed), 5s)), "nothing renews this credential");
  EXPECT_TRUE(std::holds_alternative<std::string>(LiveR2::dead_refused("no")->client()));
}

// The lease worker's side, step by step: a nap that answers true is the worker taking the ask and
// going off to mint; the swap is the minted credential landing. Renewals get no wait, so each one
// only rings and returns.
TEST(LiveR2Bell, OneRefusalEpisodeSendsTheLeaseWorkerOnce) {
  auto live = LiveR2::leased(client_for("127.0.0.1:1", "OLD"));
  Client old = current_client(*live);

  (void)live->renew(old, 0ns);  // the first worker refused
  ASSERT_TRUE(live->nap(0ns));  // the lease worker takes the ask and mints
  (void)live->renew(old, 0ns);  // a second worker, refused with the same credential meanwhile
  live->swap(client_for("127.0.0.1:1", "NEW"));
  EXPECT_FALSE(live->nap(0ns)) << "the second ask was answered by the same renewal";

  // The credential minted is refused too: that is a new episode and asks again.
  (void)live->renew(current_client(*live), 0ns);
  EXPECT_TRUE(live->nap(0ns));

  // A plain ring (a revocation) that arrives while the worker mints is not answered by the mint.
  live->ring();
  ASSERT_TRUE(live->nap(0ns));
  live->ring();
  live->swap(client_for("127.0.0.1:1", "NEWER"));
  EXPECT_TRUE(live->nap(0ns));
}

TEST(LiveR2Bell, ASwapKeepsTheSilenceOfTheClientItReplaces) {
  auto live = LiveR2::leased(client_for("127.0.0.1:1", "A"));
  std::this_thread::sleep_for(200ms);
  live->swap(client_for("127.0.0.1:1", "B"));
  EXPECT_GE(current_client(*live)->silent_for(), 200ms);
}

TEST(LiveR2Bell, AWaitForAClientEndsWhenOneIsInstalled) {
  auto live = LiveR2::waiting("this Mac has not signed in yet");
  EXPECT_FALSE(live->await_client(0ns));
  // A failure recorded meanwhile is no client: the wait goes on to the installation.
  std::thread lease_worker([&] {
    live->fail("still no session");
    live->swap(client_for("127.0.0.1:1", "A"));
  });
  EXPECT_TRUE(live->await_client(std::chrono::hours(1)));
  lease_worker.join();
  EXPECT_TRUE(live->await_client(0ns));
}

TEST(LiveR2Call, OneRenewalReleasesEveryWaitingCaller) {
  RefusingStore store({"OLD"});
  auto live = LiveR2::leased(client_for(store.endpoint(), "OLD"));
  Client old = current_client(*live);
  std::atomic<int> swaps{0};
  std::atomic<bool> done{false};
  std::thread lease_worker([&] {
    while (!done) {
      if (live->nap(100ms)) {
        std::this_thread::sleep_for(200ms);  // let the other callers queue up behind the bell
        live->swap(client_for(store.endpoint(), "NEW"));
        swaps++;
        return;
      }
    }
  });
  testing::StderrCapture capture;
  std::vector<std::thread> callers;
  std::atomic<int> succeeded{0};
  for (int i = 0; i < 20; i++) {
    callers.emplace_back([&] {
      auto r = live->call<s3::Object>(old, read_k());
      if (r.ok()) succeeded++;
    });
  }
  for (auto& t : callers) t.join();
  done = true;
  lease_worker.join();
  EXPECT_EQ(succeeded, 20);
  EXPECT_EQ(swaps, 1);
  EXPECT_EQ(store.seen("OLD"), 20);
  EXPECT_EQ(store.seen("NEW"), 20);
  EXPECT_EQ(capture.count("pelkos-r2: R2 REFUSED the credential in hand before its lease said it would expire: "
                          "r2 get k: HTTP 403: "),
            20u);
}

TEST(LiveR2Call, WithoutAFreshClientTheRefusalIsAnOutageOrStands) {
  RefusingStore store({"OLD", "ALSO-OLD"});
  testing::StderrCapture capture;

  auto live = LiveR2::leased(client_for(store.endpoint(), "OLD"));
  auto outage = live->call<s3::Object>(current_client(*live), read_k(), 1s);
  ASSERT_FALSE(outage.ok());
  EXPECT_EQ(outage.error().kind, R2Error::Kind::Http);
  EXPECT_EQ(outage.error().text().rfind("r2 http: R2 refused the credential in hand and the gateway could not be "
                                        "reached to renew it (no fresh credential within 1s): r2 get k: HTTP 403: ",
                                        0),
            0u)
      << outage.error().text();
  EXPECT_EQ(capture.count("pelkos-r2: no fresh credential to retry with (no fresh credential within 1s); the "
                          "gateway is not answering, so this is an outage, not a refusal"),
            1u);

  auto fixed = LiveR2::fixed(client_for(store.endpoint(), "OLD"));
  auto stands = fixed->call<s3::Object>(current_client(*fixed), read_k());
  ASSERT_FALSE(stands.ok());
  EXPECT_EQ(stands.error().status, 403);
  EXPECT_EQ(capture.count("pelkos-r2: no fresh credential to retry with (nothing renews this credential); the "
                          "refusal stands"),
            1u);

  // Renewed, and refused again: the second refusal is the answer; there is no third try.
  auto twice = LiveR2::leased(client_for(store.endpoint(), "OLD"));
  Client first = current_client(*twice);
  twice->swap(client_for(store.endpoint(), "ALSO-OLD"));
  int before = store.seen("ALSO-OLD");
  auto again = twice->call<s3::Object>(first, read_k());
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().status, 403);
  EXPECT_EQ(store.seen("ALSO-OLD"), before + 1);
}

}  // namespace
}  // namespace pelk::lease
