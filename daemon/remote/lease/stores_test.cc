/*
 * One conformance suite runs over R2Store, LiveStore and DirStore, so that they agree on round
 * trips, conditional writes, ranges and listings; the R2-based ones talk to a moto server started
 * before the tests. A second group sets LiveStore against a loopback RefusingStore and counts
 * requests per access key, which tells a renewal within one attempt from a repeated attempt.
 */
#include "daemon/remote/lease/stores.h"

#include <gtest/gtest.h>

#include <thread>

#include "daemon/core/durability/snapshot/dir_store.h"
#include "daemon/remote/lease/refusing_store.h"
#include "testing/log_capture.h"
#include "testing/moto.h"
#include "testing/temp_dir.h"

namespace pelk::lease {
namespace {

using namespace std::chrono_literals;
using snapshot::StoreError;
using Kind = StoreError::Kind;

snapshot::Bytes bytes_of(std::string_view s) { return snapshot::Bytes(s.begin(), s.end()); }

// One moto server for the whole suite.
class Moto : public ::testing::Environment {
 public:
  // Static so that the store factories can reach it without the environment object. It is null
  // until SetUp has started the server.
  static inline std::unique_ptr<testing::MotoServer> server;
  void SetUp() override {
    std::string why;
    server = testing::MotoServer::start(&why);
    ASSERT_TRUE(server) << why;
    ASSERT_TRUE(server->create_bucket("pelk", &why)) << why;
  }
  void TearDown() override { server.reset(); }
};
// Initialising this variable registers the environment before the tests run, with no main of our
// own. GoogleTest owns the object and deletes it.
const auto* const kMoto = ::testing::AddGlobalTestEnvironment(new Moto);

// Reads the port when called, so it must not run before Moto::SetUp.
R2 moto_client() { return R2("127.0.0.1:" + std::to_string(Moto::server->port()), "pelk", "k", "s"); }

// Holds a factory and not a finished store, because the parameters are built before the moto
// server has a port.
struct Implementation {
  const char* name;
  std::function<std::unique_ptr<snapshot::Store>()> make;
  // What the text of a Missing answer begins with, for a key.
  std::function<std::string(const std::string& key)> missing_text;
};

std::string r2_missing(const std::string& key) { return "no object at r2 get " + key; }

// The folder every DirStore of the suite keeps its objects in; each test writes under its own prefix.
const std::string& dir_root() {
  static const testing::TempDir dir("stores-conformance");
  return dir.path();
}

class StoreConformance : public ::testing::TestWithParam<Implementation> {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body and keeps the factory from using a null server.
    ASSERT_TRUE(Moto::server);
    store = GetParam().make();
    // The R2-based stores share one bucket, so keys must differ by implementation and by test.
    // GoogleTest appends the parameter name to the test name, which gives for example
    // "conformance/R2Store/RangesAreExactOrContent/R2Store/".
    prefix = std::string("conformance/") + GetParam().name + "/" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
  }
  std::unique_ptr<snapshot::Store> store;
  std::string prefix;
};

TEST_P(StoreConformance, WholeObjectsRoundTripWithTheirTags) {
  const std::string key = prefix + "a";
  ASSERT_TRUE(store->put(key, bytes_of("hello")).ok());
  // The limit is inclusive: 5 admits the 5 bytes of "hello", while 4 below must fail as Content
  // and not return a truncated object.
  auto got = store->get(key, 5);
  ASSERT_TRUE(got.ok()) << got.error().text();
  EXPECT_EQ(got->bytes, bytes_of("hello"));
  EXPECT_FALSE(got->etag.empty());

  auto too_big = store->get(key, 4);
  ASSERT_FALSE(too_big.ok());
  EXPECT_EQ(too_big.error().kind, Kind::Content);

  auto missing = store->get(prefix + "nothing", 10);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, Kind::Missing);
  // Searching backwards from position 0 can match only at the start, so this checks how the text
  // begins.
  EXPECT_EQ(missing.error().text().rfind(GetParam().missing_text(prefix + "nothing"), 0), 0u)
      << missing.error().text();
}

TEST_P(StoreConformance, ConditionalWritesLoseWithConflictAndAreNotRetried) {
  const std::string key = prefix + "HEAD";
  ASSERT_TRUE(store->put_if(key, bytes_of("v1"), std::nullopt).ok());
  // The same bytes still conflict: the condition is about the key existing, not about its content.
  auto again = store->put_if(key, bytes_of("v1"), std::nullopt);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().kind, Kind::Conflict);

  auto read = store->get(key, 100);
  ASSERT_TRUE(read.ok());
  ASSERT_TRUE(store->put_if(key, bytes_of("v2"), read->etag).ok());
  // This tag belongs to v1, which v2 has just replaced, so v3 must lose and leave v2 in place.
  auto stale = store->put_if(key, bytes_of("v3"), read->etag);
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(stale.error().kind, Kind::Conflict);
  EXPECT_EQ(store->get(key, 100)->bytes, bytes_of("v2"));
}

TEST_P(StoreConformance, RangesAreExactOrContent) {
  const std::string key = prefix + "r";
  ASSERT_TRUE(store->put(key, bytes_of("0123456789")).ok());
  auto mid = store->get_range(key, 2, 3);
  ASSERT_TRUE(mid.ok()) << mid.error().text();
  EXPECT_EQ(*mid, bytes_of("234"));
  // Only bytes 8 and 9 exist, so asking for 5 must give an error and not a short success.
  auto short_read = store->get_range(key, 8, 5);
  ASSERT_FALSE(short_read.ok());
  EXPECT_EQ(short_read.error().kind, Kind::Content);
  // A range that starts past the end is a Content error too; Missing is kept for a key that does
  // not exist.
  auto past_end = store->get_range(key, 50, 1);
  ASSERT_FALSE(past_end.ok());
  EXPECT_EQ(past_end.error().kind, Kind::Content);
  auto missing = store->get_range(prefix + "none", 0, 1);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, Kind::Missing);
}

TEST_P(StoreConformance, ListingAndDeletionSeeExactlyThePrefix) {
  ASSERT_TRUE(store->put(prefix + "x/1", bytes_of("1")).ok());
  ASSERT_TRUE(store->put(prefix + "x/2", bytes_of("22")).ok());
  ASSERT_TRUE(store->put(prefix + "y/3", bytes_of("333")).ok());
  auto listed = store->list(prefix + "x/");
  ASSERT_TRUE(listed.ok()) << listed.error().text();
  // The comparison covers order and sizes as well as keys, so each store must list in key order.
  EXPECT_EQ(*listed, (std::vector<snapshot::Entry>{{prefix + "x/1", 1}, {prefix + "x/2", 2}}));
  ASSERT_TRUE(store->remove(prefix + "x/1").ok());
  ASSERT_TRUE(store->remove(prefix + "x/1").ok());  // a missing object counts as removed
  EXPECT_EQ(store->list(prefix + "x/")->size(), 1u);
  EXPECT_TRUE(store->reachable(2000ms).ok());
}

INSTANTIATE_TEST_SUITE_P(
    Stores, StoreConformance,
    ::testing::Values(
        Implementation{"R2Store", [] { return std::make_unique<R2Store>(std::make_shared<const R2>(moto_client())); },
                       r2_missing},
        Implementation{"LiveStore", [] { return std::make_unique<LiveStore>(LiveR2::leased(moto_client())); },
                       r2_missing},
        Implementation{"LiveStoreWorkspace",
                       [] {
                         auto ws = std::make_shared<const R2>(moto_client());
                         // The live client points at a different endpoint from the moto server, so
                         // the tests pass only if requests are routed to the workspace client.
                         return std::make_unique<LiveStore>(LiveR2::leased(R2("127.0.0.1:1", "x", "k", "s")),
                                                            [ws] { return ws; });
                       },
                       r2_missing},
        Implementation{"DirStore", [] { return std::make_unique<snapshot::DirStore>(dir_root()); },
                       [](const std::string& key) { return "no object at " + key; }}),
    [](const ::testing::TestParamInfo<Implementation>& info) { return std::string(info.param.name); });

TEST(LiveStoreRefusals, ARefusedPutIsRenewedWithinTheSameAttempt) {
  RefusingStore refusing({"OLD"});
  auto live = LiveR2::leased(R2(refusing.endpoint(), "b", "OLD", "s"));
  std::thread lease_worker([&] {
    // The bell keeps a ring until a nap takes it, so it does not matter whether the put is refused
    // before or after this thread starts to nap.
    if (live->nap(5s)) live->swap(R2(refusing.endpoint(), "b", "NEW", "s"));
  });
  LiveStore store(live);
  testing::StderrCapture capture;
  auto put = store.put("k", bytes_of("x"));
  // Join before the first ASSERT: a failed one returns from the test, and destroying a joinable
  // thread would end the process.
  lease_worker.join();
  ASSERT_TRUE(put.ok()) << put.error().text();
  EXPECT_EQ(refusing.seen("OLD"), 1);
  EXPECT_EQ(refusing.seen("NEW"), 1);
  EXPECT_EQ(capture.count("failed on attempt"), 0u);  // the retry loop was not needed
}

TEST(LiveStoreRefusals, AnOutageIsRetriedByThePutLoopEachWithItsOwnWait) {
  RefusingStore refusing({"OLD"});
  auto live = LiveR2::leased(R2(refusing.endpoint(), "b", "OLD", "s"));
  // No thread plays the lease worker, so each renewal runs out its wait; 1s keeps the test short.
  LiveStore store(live, {}, 1s);
  testing::StderrCapture capture;
  auto put = store.put("k", bytes_of("x"));
  ASSERT_FALSE(put.ok());
  EXPECT_EQ(put.error().kind, Kind::Failed);
  EXPECT_NE(put.error().text().find("could not be reached to renew it"), std::string::npos) << put.error().text();
  // Three attempts send one request each. A renewal that brings no client is not followed by a
  // second request.
  EXPECT_EQ(refusing.seen("OLD"), 3);
  EXPECT_EQ(capture.count("the gateway is not answering"), 3u);
}

TEST(LiveStoreRefusals, NoClientOrNoWorkspaceFailsEveryOperationAtOnce) {
  RefusingStore refusing({});
  LiveStore failing(LiveR2::dead_refused("the gateway refused this Mac"));
  auto listed = failing.list("x/");
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error().kind, Kind::Failed);
  EXPECT_EQ(listed.error().text(), "r2 config: the gateway refused this Mac");

  LiveStore no_workspace(LiveR2::leased(R2(refusing.endpoint(), "b", "K", "s")), [] { return Client(); });
  // The message constant in stores.cc is local to that file, so this copy must be changed along
  // with it.
  const std::string text = "r2 config: this Mac holds no workspace credential now (revoked, or a role that cannot write)";
  EXPECT_EQ(no_workspace.list("x/").error().text(), text);
  EXPECT_EQ(no_workspace.get("x", 1).error().text(), text);
  EXPECT_EQ(no_workspace.put("x", bytes_of("1")).error().text(), text);
  // The missing workspace client is noticed before anything is sent, so the server has seen no
  // request at all.
  EXPECT_EQ(refusing.seen("K"), 0);
}

}  // namespace
}  // namespace pelk::lease
