// The block-read backend against stores that answer what each case needs: how failures are
// retried and recorded, what `locate` answers for a batch, and a committed pack that compaction
// moved, followed through the gateway.
#include "daemon/service/read/files/r2_backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "daemon/core/fetch/pool/shared.h"
#include "testing/dirty_drive.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "testing/refusing_port.h"
#include "testing/temp_dir.h"
#include "tools/fault-store/fault_store.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::service {
namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;
using Clock = reach::Reach::Clock;

const std::string kDrive = "01hq3v5k8m9n2p4r6s7t0w1x2y";
const std::string kOldPack = "c/seg/p/" + std::string(64, 'a');
const std::string kNewPack = "c/seg/p/" + std::string(64, 'b');

sql::Blob blob(const testing::BlockHash& h) { return sql::Blob{std::span<const uint8_t>(h.data(), h.size())}; }

// A drive index with blocks, a second connection to it for the backend, and a clock that only
// the backend's retry waits move.
struct Rig {
  testing::DirtyDrive drive{"r2-backend"};
  std::shared_ptr<index::Index> index;
  Clock::time_point now = Clock::now();
  std::shared_ptr<reach::Reach> reach = reach::Reach::configured(now);
  std::mutex mu;
  std::vector<nanoseconds> slept;

  Rig() {
    auto opened = index::Index::open(drive.root() + "/index.sqlite");
    EXPECT_TRUE(opened.ok());
    index = std::make_shared<index::Index>(std::move(opened).value());
  }
  void place(const testing::BlockHash& h, const std::string& key, int64_t offset, int64_t len) {
    auto r = drive.index().conn().run("INSERT INTO locations (hash, okey, offset, sealed_len) VALUES (?1, ?2, ?3, ?4)",
                                      blob(h), key, offset, len);
    ASSERT_TRUE(r.ok()) << r.error().message;
  }
  Asking asking(std::optional<std::string> gateway = std::nullopt, Handover* handover = nullptr) {
    Asking a;
    a.gateway = [gateway] { return gateway; };
    a.handover = handover;
    a.sleep = [this](nanoseconds d) {
      std::lock_guard hold(mu);
      slept.push_back(d);
      now += d;
    };
    a.now = [this] {
      std::lock_guard hold(mu);
      return now;
    };
    return a;
  }
  R2Backend backend(const std::string& endpoint, Asking a) {
    return R2Backend(MainIndex{index, std::make_shared<std::mutex>()}, reach,
                     lease::LiveR2::fixed(s3::R2(endpoint, "bkt", "AK", "SK")), std::move(a));
  }
};

faultstore::Reply answer(int status, std::string body = "") {
  faultstore::Reply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

// A pack's bytes, served by range.
faultstore::Reply ranged(const std::string& pack, const faultstore::Request& req) {
  const std::string range = req.header("range");  // "bytes=a-b"
  const size_t dash = range.find('-');
  const size_t from = std::stoull(range.substr(6, dash - 6));
  const size_t to = std::stoull(range.substr(dash + 1));
  faultstore::Reply r = answer(206, pack.substr(from, to - from + 1));
  r.headers.push_back({"content-range", "bytes " + std::to_string(from) + "-" + std::to_string(to) + "/" +
                                            std::to_string(pack.size())});
  return r;
}

TEST(R2Backend, FailuresAreRetriedOnlyForAnOutageAndTheSecondTryGoesOutAsTheProbe) {
  struct Case {
    int status;
    std::string key;
    size_t requests;
    size_t retry_lines;
    std::vector<nanoseconds> slept;
    reach::ReachState state;
  };
  const std::string workspace = "d/" + kDrive + "/w/seg/p/" + std::string(64, 'c');
  const std::vector<Case> cases = {
      // A refused credential: one attempt.
      {403, "k", 1, 0, {}, reach::ReachState::Denied},
      // Not found, on a key that is no committed pack's: an answer that was wrong, not an outage.
      {404, workspace, 1, 0, {}, reach::ReachState::Unknown},
      {400, "k", 1, 0, {}, reach::ReachState::Unknown},
      // An outage: the retry after 2 s finds the store unreachable for 2 s and goes out as the
      // probe, whose failure ends the fetch.
      {503, "k", 2, 1, {seconds(2)}, reach::ReachState::Unreachable},
      {429, "k", 2, 1, {seconds(2)}, reach::ReachState::Unreachable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    std::string why;
    auto store = faultstore::FaultStore::start([&](const faultstore::Request&) { return answer(c.status, "no"); }, &why);
    ASSERT_TRUE(store) << why;
    Rig rig;
    testing::StderrCapture err;
    auto got = rig.backend(store->endpoint(), rig.asking()).get(c.key, 0, 10);
    ASSERT_FALSE(got.ok());
    EXPECT_NE(got.error().find("HTTP " + std::to_string(c.status)), std::string::npos) << got.error();
    EXPECT_EQ(store->requests().size(), c.requests);
    EXPECT_EQ(err.count("pelkos-r2: get " + c.key + " failed on attempt 1/3, retrying: "), c.retry_lines);
    EXPECT_EQ(err.count("retrying"), c.retry_lines);
    EXPECT_EQ(rig.slept, c.slept);
    EXPECT_EQ(rig.reach->state(rig.now).state, c.state);
  }
}

TEST(R2Backend, AStoreThatDoesNotAnswerIsUnreachableAndFetchesWithinTheProbeIntervalAreNotSent) {
  Rig rig;
  const testing::RefusingPort nobody;
  const std::string endpoint = "127.0.0.1:" + std::to_string(nobody.port());
  R2Backend backend = rig.backend(endpoint, rig.asking());
  testing::StderrCapture err;
  auto first = backend.get("k", 0, 10);
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error().rfind("r2 http: ", 0), 0u) << first.error();
  EXPECT_EQ(err.count("pelkos-r2: get k failed on attempt 1/3, retrying: r2 http: "), 1u);
  EXPECT_EQ(rig.slept, std::vector<nanoseconds>{seconds(2)});
  EXPECT_EQ(rig.reach->state(rig.now).state, reach::ReachState::Unreachable);
  // The probe went out at the second attempt; the next fetch within 2 s is refused unsent.
  auto second = backend.get("k", 0, 10);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "backend unreachable for 2s; not fetched, probing every 2s");
}

TEST(R2Backend, LocateAnswersEveryWantedBlockInOrder) {
  Rig rig;
  testing::BlockHash placed = rig.drive.add(100, 1);
  testing::BlockHash unplaced = rig.drive.add(100, 2);
  rig.place(placed, "payloads/x", 40, 116);
  auto rows = [&](std::vector<testing::BlockHash> hashes) {
    std::vector<opening::BlockRow> out;
    for (const auto& h : hashes) {
      opening::BlockRow r;
      r.hash = h;
      out.push_back(r);
    }
    return out;
  };
  const std::vector<opening::BlockRow> batch = rows({unplaced, placed, unplaced});

  auto located = rig.backend("127.0.0.1:9", rig.asking()).locate(batch);
  ASSERT_EQ(located.size(), 3u);
  EXPECT_EQ(located[0].error(), "block has no backend location");
  ASSERT_TRUE(located[1].ok());
  EXPECT_EQ(located[1]->key, "payloads/x");
  EXPECT_EQ(located[1]->offset, 40u);
  EXPECT_EQ(located[1]->sealed_len, 116u);
  EXPECT_EQ(located[2].error(), "block has no backend location");

  // Without credentials every entry, and every fetch, says so; the store is never asked.
  R2Backend bare(MainIndex{rig.index, std::make_shared<std::mutex>()}, reach::Reach::unconfigured(), nullptr,
                 rig.asking());
  auto none = bare.locate(batch);
  ASSERT_EQ(none.size(), 3u);
  for (const auto& entry : none) EXPECT_EQ(entry.error(), kNoCredentials);
  EXPECT_EQ(bare.get("k", 0, 1).error(), kNoCredentials);
  EXPECT_EQ(bare.silent_for(), nanoseconds{0});

  // With reads let to wait on a silent store without bound, the store's silence is never judged.
  Asking unbounded = rig.asking();
  unbounded.unbounded_reads = true;
  EXPECT_EQ(rig.backend("127.0.0.1:9", unbounded).silent_for(), nanoseconds{0});
}

// A store where a committed pack of the drive is gone and its bytes lie first in the pack
// compaction made of it, a gateway that knows where they went, and a block of the old pack.
struct CompactedPack {
  const std::string old_key = "d/" + kDrive + "/" + kOldPack;
  const std::string new_key = "d/" + kDrive + "/" + kNewPack;
  const std::string followed_line =
      "pelkos-daemon: " + kOldPack + " was compacted into " + kNewPack + "; 1 block location(s) on this Mac follow it";
  std::string pack = std::string(200, '\0');
  std::unique_ptr<faultstore::FaultStore> store;
  testing::TempDir state;
  std::unique_ptr<standin::Standin> gateway;
  Handover signed_in;
  opening::BlockRow row;

  explicit CompactedPack(Rig& rig) {
    for (size_t i = 0; i < pack.size(); i++) pack[i] = static_cast<char>('A' + i % 26);
    std::string why;
    store = faultstore::FaultStore::start(
        [this](const faultstore::Request& req) {
          if (req.target.find(new_key) != std::string::npos) return ranged(pack, req);
          return answer(404, "<Error><Code>NoSuchKey</Code></Error>");
        },
        &why);
    EXPECT_TRUE(store) << why;
    standin::Options options;
    options.db_path = state.join("gateway.sqlite");
    gateway = standin::Standin::start(options, &why);
    EXPECT_TRUE(gateway) << why;
    // The block lay at 100..150 of the old pack; compaction put that range first in the new one.
    gateway->add_relocation(kDrive, kOldPack, kNewPack, "100, 50");
    signed_in.hand("org", "test-token");
    row.hash = rig.drive.add(40, 3);
    rig.place(row.hash, old_key, 100, 50);
  }
  R2Backend backend(Rig& rig) { return rig.backend(store->endpoint(), rig.asking(gateway->base(), &signed_in)); }
  // The pack that `locate` names for the block now.
  std::string located_in(R2Backend& backend) {
    auto located = backend.locate({row});
    if (located.size() != 1 || !located[0].ok()) return "(not located)";
    return located[0]->key + "@" + std::to_string(located[0]->offset);
  }
};

TEST(R2Backend, ACommittedPackCompactedAwayIsReadWhereItWentAndTheLocationsFollowIt) {
  Rig rig;
  CompactedPack compacted(rig);
  ASSERT_TRUE(compacted.store && compacted.gateway);
  const std::string& old_key = compacted.old_key;

  // Not signed in: nobody to ask.
  R2Backend alone = rig.backend(compacted.store->endpoint(), rig.asking(compacted.gateway->base(), nullptr));
  EXPECT_EQ(alone.get(old_key, 100, 50).error(),
            old_key + " is gone; it may have been compacted, and this Mac is not signed in to ask where it went");

  testing::StderrCapture err;
  R2Backend backend = compacted.backend(rig);
  pool::TimedGet got = backend.get_timed(old_key, 100, 50);
  ASSERT_TRUE(got.bytes.ok()) << got.bytes.error();
  EXPECT_EQ(std::string(got.bytes->begin(), got.bytes->end()), compacted.pack.substr(0, 50));
  EXPECT_FALSE(got.times.has_value());
  EXPECT_TRUE(testing::eventually([&] { return err.count(compacted.followed_line) == 1; })) << err.text();
  EXPECT_EQ(compacted.located_in(backend), compacted.new_key + "@0");
  EXPECT_EQ(rig.reach->state(rig.now).state, reach::ReachState::Online);

  // A key outside any drive cannot be asked after.
  const std::string stray = "x/" + kOldPack;
  EXPECT_EQ(backend.get(stray, 0, 10).error(), stray + " is gone and names no drive to ask where it went");
}

TEST(R2Backend, AMovedPackIsReadAtOnceWhileTheIndexIsBusyAndFollowedOnceWhenItFrees) {
  Rig rig;
  CompactedPack compacted(rig);
  ASSERT_TRUE(compacted.store && compacted.gateway);
  testing::StderrCapture err;
  R2Backend backend = compacted.backend(rig);

  // Another connection holds the index's write lock for as long as the reads take.
  ASSERT_TRUE(rig.drive.index().conn().run("BEGIN IMMEDIATE").ok());
  for (int read = 0; read < 2; read++) {
    SCOPED_TRACE(read);
    auto got = backend.get(compacted.old_key, 100, 50);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(std::string(got->begin(), got->end()), compacted.pack.substr(0, 50));
  }
  EXPECT_EQ(err.count(" was compacted into "), 0u) << err.text();
  EXPECT_EQ(compacted.located_in(backend), compacted.old_key + "@100");
  EXPECT_EQ(rig.reach->state(rig.now).state, reach::ReachState::Online);

  // Once the lock is free the relocation is followed, once for both reads that met it.
  ASSERT_TRUE(rig.drive.index().conn().run("COMMIT").ok());
  EXPECT_TRUE(testing::eventually([&] { return err.count(compacted.followed_line) == 1; })) << err.text();
  EXPECT_TRUE(testing::eventually([&] { return compacted.located_in(backend) == compacted.new_key + "@0"; }));
  EXPECT_EQ(err.count(" was compacted into "), 1u) << err.text();
}

}  // namespace
}  // namespace pelk::service
