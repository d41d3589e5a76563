// The upload worker's rounds against a real object store (moto_server on loopback), on a clock the
// test moves: every sleep the worker asks for moves the clock by that much and is recorded.
#include "daemon/service/write/upload/upload_worker.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/fetch/reach/reach.h"
#include "daemon/remote/lease/lease.h"
#include "daemon/service/drives/credentials/layout_slot.h"
#include "daemon/service/workers/moving/wake.h"
#include "daemon/service/write/save/session.h"
#include "daemon/service/write/save/stage_op.h"
#include "daemon/service/testing/save_drive.h"
#include "testing/dirty_drive.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "testing/moto.h"

namespace pelk::service::upload {
namespace {

using std::chrono::seconds;

constexpr uint32_t kMiB = 1048576;

class UploadRounds : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    moto_ = testing::MotoServer::start(&why).release();
    ASSERT_NE(moto_, nullptr) << why;
    ASSERT_TRUE(moto_->create_bucket("drive", &why)) << why;
  }
  static void TearDownTestSuite() {
    delete moto_;
    moto_ = nullptr;
  }

  s3::R2 client(const std::string& bucket = "drive") const {
    return s3::R2("127.0.0.1:" + std::to_string(moto_->port()), bucket, "AKIDTEST", "SECRETTEST");
  }

  // The drive record the worker is started on: the dirty drive's root and key, its cache, a store
  // client on `live`.
  std::shared_ptr<Daemon> drive_on(std::shared_ptr<lease::LiveR2> live) {
    auto drive = std::make_shared<Daemon>();
    drive->root = dirty_.root();
    drive->id = "drv";
    drive->label = "up";
    drive->key = dirty_.key();
    drive->live = live;
    drive->reach = reach::Reach::configured();
    auto cache = cache::Cache::open(dirty_.root(), uint64_t{1} << 34, dirty_.key());
    EXPECT_TRUE(cache.ok());
    if (cache.ok()) drive->cache = std::shared_ptr<cache::Cache>(std::move(cache).value());
    return drive;
  }

  WorkerEnv env(std::optional<std::string> yield = "0") {
    WorkerEnv e;
    e.now = [this] { return Instant(std::chrono::nanoseconds(clock_.load())); };
    e.sleep = [this](std::chrono::nanoseconds d) {
      slept_.push_back(d);
      clock_ += d.count();
    };
    e.yield_setting = std::move(yield);
    e.handover = &handover_;
    return e;
  }

  // Payloads stored under the client's prefix (the file manifests beside them not counted).
  uint64_t stored_payloads() const {
    auto listed = client().list("payloads/");
    EXPECT_TRUE(listed.ok()) << (listed.ok() ? "" : listed.error().text());
    if (!listed.ok()) return 0;
    uint64_t n = 0;
    for (const auto& object : *listed) n += object.key.find('/', 9) == std::string::npos ? 1 : 0;
    return n;
  }

  // Adds `count` dirty blocks of `len` bytes, their seeds after those added before.
  void add(uint32_t count, uint32_t len) {
    for (uint32_t i = 0; i < count; ++i) dirty_.add(len, next_seed_++);
  }

  static testing::MotoServer* moto_;
  testing::DirtyDrive dirty_{"upload-rounds"};
  std::atomic<int64_t> clock_{1'000'000'000'000};
  std::vector<std::chrono::nanoseconds> slept_;
  Handover handover_;
  uint32_t next_seed_ = 1;
};

testing::MotoServer* UploadRounds::moto_ = nullptr;

TEST_F(UploadRounds, SixteenMiBShipsInTheFirstRoundUnderTheClientsPrefix) {
  testing::StderrCapture err;
  auto live = lease::LiveR2::fixed(client());
  const uint64_t before = stored_payloads();
  add(16, kMiB);
  UploadWorker worker = UploadWorker::start(drive_on(live), live, env());
  worker.round();
  EXPECT_EQ(err.count("pelkos-daemon: up: shipped 1 payloads, 16 objects, 16 MB; 0 MB still owed"), 1u) << err.text();
  EXPECT_EQ(stored_payloads(), before + 1);
  EXPECT_EQ(worker.delay(), seconds(2));
}

// Less than 16 MiB waits until the amount has been still for 5 s, or 60 s since the drive was
// last clear, so that a burst of saves ships together.
TEST_F(UploadRounds, LessThanSixteenMiBShipsOnceStillForFiveSecondsOrAfterSixtySeconds) {
  struct Case {
    const char* name;
    int growing_rounds;  // rounds that each find a little more owed
    int rounds_to_ship;  // the round (counted from the first) whose pass ships
  };
  // Rounds come every 2 s. Still for 5 s: the third round after the last growth (6 s on).
  // Growing for good: the round 60 s after the worker started with nothing shipped.
  const Case cases[] = {{"grows for three rounds, then still", 3, 6}, {"keeps growing", 40, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::StderrCapture err;
    auto live = lease::LiveR2::fixed(client());
    add(15, kMiB);
    UploadWorker worker = UploadWorker::start(drive_on(live), live, env());
    int shipped_at = 0;
    for (int round = 1; round <= 40 && shipped_at == 0; ++round) {
      if (round > 1 && round <= c.growing_rounds) add(1, 4096);
      worker.round();
      if (err.count(": shipped ") > 0) shipped_at = round;
    }
    EXPECT_EQ(shipped_at, c.rounds_to_ship) << err.text();
  }
}

// A layout-2 drive at rest: once a round has found nothing owed, the rounds after it ask the
// worker's index only where it stands, and a save committed then (another connection's commit)
// ships at the usual pace.
TEST_F(UploadRounds, RoundsAtRestAskTheIndexOnlyWhereItStandsUntilItMoves) {
  // A workspace of its own in the suite's bucket, so the other workspace test counts only its own.
  const std::string device = "b0b0b0b0-0000-4000-8000-00000000000b";
  testing::StderrCapture err;
  auto live = lease::LiveR2::fixed(client());
  auto drive = drive_on(live);
  drive->layout = std::make_shared<LayoutSlot>();
  auto workspace = std::make_shared<const s3::R2>(s3::R2::with_prefix(client(), "d/drv/w/" + device + "/p"));
  drive->layout->put(Leased{2, std::string(lease::kReadOnlyScope), "d/drv/", "d/drv/w/" + device + "/", workspace});
  add(16, kMiB);
  UploadWorker worker = UploadWorker::start(drive, live, env());
  worker.round();
  ASSERT_EQ(err.count(": shipped 1 payloads, 16 objects, 16 MB"), 1u) << err.text();
  worker.round();  // finds nothing owed

  std::vector<std::string> asked;
  sqlite3_trace_v2(
      worker.own_index().conn().raw(), SQLITE_TRACE_STMT,
      [](unsigned, void* texts, void* stmt, void*) {
        const std::string text = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        if (!text.starts_with("PRAGMA")) static_cast<std::vector<std::string>*>(texts)->push_back(text);
        return 0;
      },
      &asked);
  for (int round = 0; round < 3; ++round) worker.round();
  EXPECT_TRUE(asked.empty()) << "a round at rest asked: " << asked.front();

  add(16, kMiB);
  worker.round();
  sqlite3_trace_v2(worker.own_index().conn().raw(), 0, nullptr, nullptr);
  EXPECT_EQ(err.count(": shipped 1 payloads, 16 objects, 16 MB"), 2u) << err.text();
  EXPECT_FALSE(asked.empty());
}

// A failed pass doubles the delay up to 60 s and says what is owed only when the owed tracker is
// due; a pass cut short by a landing's install runs again 2 s later without that line.
TEST_F(UploadRounds, FailedPassesBackOffAndSayWhatIsOwedOnlyWhenDue) {
  enum Kind { StoreRefuses, CutShortByInstall, NoClientMidPass };
  struct Round {
    Kind kind;
    int64_t delay_after;  // seconds
    bool owed_line;
  };
  // Rounds at t = 2, 6, 14, 30, 32, 36, 44, 60, 92, 152 s; the tracker's interval doubles from 2 s
  // with each line it lets through and nothing lands to reset it.
  const Round script[] = {
      {StoreRefuses, 4, true},  {StoreRefuses, 8, true},  {StoreRefuses, 16, true},     {CutShortByInstall, 2, false},
      {StoreRefuses, 4, true},  {StoreRefuses, 8, false}, {NoClientMidPass, 16, false}, {NoClientMidPass, 32, true},
      {StoreRefuses, 60, true}, {StoreRefuses, 60, true},
  };
  testing::StderrCapture err;
  auto live = lease::LiveR2::fixed(client("no-such-bucket"));
  add(16, kMiB);
  auto drive = drive_on(live);
  Kind kind = StoreRefuses;
  WorkerEnv e = env();
  e.before_pass = [&] {
    if (kind == CutShortByInstall) drive->installs_running = 1;
    if (kind != StoreRefuses) live->fail("the credential is being renewed");
  };
  UploadWorker worker = UploadWorker::start(drive, live, e);
  const std::string owed = "pelkos-daemon: up: 16 MB owed and not shipped: ";
  const std::string cut =
      "pelkos-daemon: up: a pass was cut short by a landing's install holding the index's write "
      "lock (upload sink: the credential is being renewed); nothing is lost, it runs again after the install";
  for (size_t i = 0; i < std::size(script); ++i) {
    SCOPED_TRACE("round " + std::to_string(i + 1));
    kind = script[i].kind;
    const size_t owed_before = err.count(owed), cut_before = err.count(cut);
    worker.round();
    drive->installs_running = 0;
    live->swap(client("no-such-bucket"));
    EXPECT_EQ(std::chrono::duration_cast<seconds>(worker.delay()).count(), script[i].delay_after);
    EXPECT_EQ(err.count(owed) - owed_before, script[i].owed_line ? 1u : 0u) << err.text();
    EXPECT_EQ(err.count(cut) - cut_before, kind == CutShortByInstall ? 1u : 0u) << err.text();
  }
  EXPECT_EQ(slept_[4], seconds(2)) << "the round after the cut-short pass";
  EXPECT_EQ(err.count(owed + "upload sink: the credential is being renewed; retrying in 32s (not a backend failure)"),
            1u)
      << err.text();
  EXPECT_EQ(err.count("; retrying in 60s (not"), 0u);
  EXPECT_EQ(err.count("; retrying in 60s"), 2u) << err.text();
  EXPECT_EQ(drive->reach->fault_since(reach::Reach::Clock::time_point{}), reach::Fault::Content)
      << "the store's refusals reach the drive's reach";
}

TEST_F(UploadRounds, OnlyYieldSetToZeroKeepsUploadsFromYielding) {
  struct Case {
    std::optional<std::string> setting;
    bool yields;
  };
  const Case cases[] = {{"0", false}, {"00", true}, {"1", true}, {"", true}, {std::nullopt, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting.value_or("(unset)"));
    testing::StderrCapture err;
    auto live = lease::LiveR2::fixed(client());
    UploadWorker worker = UploadWorker::start(drive_on(live), live, env(c.setting));
    EXPECT_EQ(worker.yields(), c.yields);
    EXPECT_EQ(err.count("pelkos-daemon: up: PELKOS_UPLOAD_YIELD=0: uploads will not yield the uplink to calls or "
                        "other traffic"),
              c.yields ? 0u : 1u);
  }
}

TEST_F(UploadRounds, YieldingWaitsForTheFirstCredential) {
  testing::StderrCapture err;
  auto live = lease::LiveR2::waiting("no credential yet");
  UploadWorker worker = UploadWorker::start(drive_on(live), live, env(std::nullopt));
  EXPECT_TRUE(worker.yield_pending());
  EXPECT_FALSE(worker.yields());
  EXPECT_EQ(err.count("pelkos-daemon: up: uploads will not yield the uplink to calls or other traffic: no credential "
                      "yet; they will once a credential is in hand"),
            1u)
      << err.text();

  worker.round();
  EXPECT_EQ(err.count("pelkos-daemon: up: nothing can be shipped and no manifest published: no credential yet; "
                      "retrying in 4s"),
            1u)
      << err.text();
  EXPECT_TRUE(worker.yield_pending()) << "still no client";

  live->swap(client());
  worker.round();
  EXPECT_TRUE(worker.yields());
  EXPECT_FALSE(worker.yield_pending());
  EXPECT_EQ(err.count("pelkos-daemon: up: a credential is in hand, so uploads now yield the uplink to reads, calls "
                      "and other traffic"),
            1u);
}

// Where a round writes, by the drive's gateway lease and the layout its index is pinned to.
TEST_F(UploadRounds, WritesGoWhereTheLeaseAndThePinnedLayoutAllow) {
  enum Where { Nowhere, Plain, Workspace };
  struct Case {
    const char* name;
    bool slot;                    // the drive leases through a gateway
    bool pinned;                  // its index is pinned to layout 2 already
    std::optional<Leased> lease;  // the lease in the slot
    Where where;
    const char* said;  // the line it says (once), or ""
    bool pinned_after;
  };
  const Leased layout_2{2, std::string(lease::kReadOnlyScope), "d/drv/", std::nullopt, nullptr};
  const Leased layout_1{1, std::string(kReadWriteScope), "d/drv/", std::nullopt, nullptr};
  const Case cases[] = {
      {"no gateway", false, false, std::nullopt, Plain, "", false},
      {"no gateway, layout 2", false, true, std::nullopt, Nowhere,
       "pelkos-daemon: up: this drive is layout 2 and this daemon has no gateway (PELK_GATEWAY_URL is unset), so it "
       "will NOT be written with a local credential; saves stay on this Mac",
       true},
      {"no lease yet", true, false, std::nullopt, Plain, "", false},
      {"no lease yet, layout 2", true, true, std::nullopt, Nowhere, "", true},
      {"a layout-1 lease", true, false, layout_1, Plain, "", false},
      {"a layout-2 lease", true, false, layout_2, Workspace,
       "pelkos-daemon: up: storage layout 2: saves are staged in this Mac's workspace and published through the "
       "authority; a later lease claiming anything else will be refused",
       true},
      {"a layout-1 lease on a layout-2 drive", true, true, layout_1, Nowhere,
       "pelkos-daemon: up: DOWNGRADE REFUSED: this Mac has seen drive drv as layout 2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::DirtyDrive d("writes-for");
    if (c.pinned) {
      ASSERT_TRUE(d.index().pin_layout_2().ok());
    }
    Daemon drive;
    drive.id = "drv";
    drive.label = "up";
    if (c.slot) {
      drive.layout = std::make_shared<LayoutSlot>();
      if (c.lease) drive.layout->put(*c.lease);
    }
    testing::StderrCapture err;
    std::string slot;
    for (int round = 0; round < 2; ++round) {
      std::optional<Writes> writes = writes_for(drive, d.index(), slot);
      const Where where = !writes ? Nowhere : std::holds_alternative<PlainWrites>(*writes) ? Plain : Workspace;
      EXPECT_EQ(where, c.where);
    }
    if (*c.said) {
      EXPECT_EQ(err.count(c.said), 1u) << err.text();
    } else {
      EXPECT_EQ(err.text(), "");
    }
    EXPECT_EQ(d.index().pinned_layout().value() == int64_t{2}, c.pinned_after);
    if (drive.layout) {
      EXPECT_EQ(drive.layout->pinned_layout_2(), c.pinned_after);
    }
  }
}

// On a layout-2 drive payloads go to this Mac's workspace through the lease's workspace client;
// a stored key that is not a workspace pack key is not recorded.
TEST_F(UploadRounds, WorkspacePayloadsAreRecordedOnlyUnderAWorkspacePackKey) {
  const std::string device = "a0a0a0a0-0000-4000-8000-00000000000a";
  struct Case {
    std::string write_prefix;
    bool recorded;
  };
  for (const Case& c : {Case{"d/drv/w/" + device + "/p", true}, Case{"payloads", false}}) {
    SCOPED_TRACE(c.write_prefix);
    testing::StderrCapture err;
    auto live = lease::LiveR2::fixed(client());
    auto drive = drive_on(live);
    drive->layout = std::make_shared<LayoutSlot>();
    auto workspace = std::make_shared<const s3::R2>(s3::R2::with_prefix(client(), c.write_prefix));
    drive->layout->put(Leased{2, std::string(lease::kReadOnlyScope), "d/drv/", "d/drv/w/" + device + "/", workspace});
    add(16, kMiB);
    UploadWorker worker = UploadWorker::start(drive, live, env());
    worker.round();
    if (c.recorded) {
      EXPECT_EQ(err.count("pelkos-daemon: up: shipped 1 payloads, 16 objects, 16 MB; 0 MB still owed"), 1u)
          << err.text();
      auto listed = client().list("d/drv/w/" + device + "/p/");
      ASSERT_TRUE(listed.ok());
      EXPECT_EQ(listed->size(), 1u);
    } else {
      EXPECT_EQ(err.count(" is not a workspace pack key, so it is not recorded; retrying in 4s (not a backend "
                          "failure)"),
                1u)
          << err.text();
      EXPECT_GT(dirty_.intents(), 0) << "what is owed stays owed";
    }
  }
}

TEST_F(UploadRounds, ARoundWithoutACredentialSaysWhyAndBacksOffUnlessTheRefusalIsFinal) {
  struct Case {
    std::shared_ptr<lease::LiveR2> live;
    std::vector<int64_t> delays;  // after each round, seconds
    std::string said;
    size_t times;
  };
  const Case cases[] = {
      {lease::LiveR2::waiting("no credential yet"),
       {4, 8, 16},
       "pelkos-daemon: up: nothing can be shipped and no manifest published: no credential yet; retrying in ",
       3},
      {lease::LiveR2::dead_refused("the device was revoked"),
       {2, 2, 2},
       "pelkos-daemon: up: the gateway refused this drive's credential and that is not an outage, so shipping will "
       "not be retried on this session: the device was revoked",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    testing::StderrCapture err;
    add(1, 4096);
    UploadWorker worker = UploadWorker::start(drive_on(c.live), c.live, env());
    std::vector<int64_t> delays;
    for (size_t round = 0; round < c.delays.size(); ++round) {
      worker.round();
      delays.push_back(std::chrono::duration_cast<seconds>(worker.delay()).count());
    }
    EXPECT_EQ(delays, c.delays);
    EXPECT_EQ(err.count(c.said), c.times) << err.text();
  }
}

// The mover waits up to 30 s between its looks; a move that waits for blocks to reach the store
// goes on as soon as a pass has shipped them.
TEST_F(UploadRounds, APassThatShipsWakesTheWaitingMover) {
  moving::wait_for_nudge(std::chrono::nanoseconds(0));  // forget a nudge from before
  std::atomic<bool> woke{false};
  std::thread mover([&] {
    moving::wait_for_nudge(std::chrono::hours(1));
    woke = true;
  });
  testing::StderrCapture err;
  auto live = lease::LiveR2::fixed(client());
  add(16, kMiB);
  UploadWorker worker = UploadWorker::start(drive_on(live), live, env());
  worker.round();
  EXPECT_EQ(err.count("pelkos-daemon: up: shipped 1 payloads, 16 objects, 16 MB; 0 MB still owed"), 1u) << err.text();
  const bool woken = testing::eventually([&] { return woke.load(); });
  if (!woken) moving::nudge();
  mover.join();
  EXPECT_TRUE(woken);
}

TEST_F(UploadRounds, ALayoutTwoDriveWithoutAGatewayNeverWritesAndSaysSoOnce) {
  testing::StderrCapture err;
  ASSERT_TRUE(dirty_.index().pin_layout_2().ok());
  add(16, kMiB);
  auto live = lease::LiveR2::fixed(client());
  const uint64_t before = stored_payloads();
  UploadWorker worker = UploadWorker::start(drive_on(live), live, env());
  std::vector<int64_t> delays;
  for (int round = 0; round < 3; ++round) {
    worker.round();
    delays.push_back(std::chrono::duration_cast<seconds>(worker.delay()).count());
  }
  EXPECT_EQ(delays, (std::vector<int64_t>{4, 8, 16}));
  EXPECT_EQ(err.count("pelkos-daemon: up: this drive is layout 2 and this daemon has no gateway"), 1u) << err.text();
  EXPECT_EQ(stored_payloads(), before);
}

// A save the mount left half staged holds its blocks until a round finds its session idle for
// 600 s: then they are let go, and a later stage of it is told why the session is unknown.
TEST(UploadRound, AStagingSessionIdleForTenMinutesIsSweptAndHoldsNothingMore) {
  testing::SaveDrive d;
  const std::string file = d.staged("left.bin");
  testing::write_pattern(file, 6 << 20);
  const uint64_t end = testing::staged_end_in(d.call(stage, testing::SaveDrive::stage_body(3, 0, 6 << 20, file)));
  ASSERT_GT(end, 0u);
  auto in_table = [&] {
    std::lock_guard hold(d.drive->sessions->lock);
    return d.drive->sessions->sessions.count(3) != 0;
  };
  auto held = [&] {
    std::lock_guard hold(d.drive->cache->mu);
    return d.drive->cache->index.conn().query_int("SELECT count(*) FROM pending").value().value_or(-1);
  };
  SessionClock::time_point touched;
  {
    std::lock_guard hold(d.drive->sessions->lock);
    touched = d.drive->sessions->sessions.at(3)->state.touched;
  }
  const int64_t rows = held();
  ASSERT_GT(rows, 0);

  Instant now = touched + seconds(599);
  WorkerEnv e;
  e.now = [&] { return now; };
  e.sleep = [](std::chrono::nanoseconds) {};
  e.yield_setting = "0";
  Handover handover;
  e.handover = &handover;
  auto live = lease::LiveR2::waiting("no credential yet");
  testing::StderrCapture err;
  UploadWorker worker = UploadWorker::start(d.drive, live, e);
  worker.round();
  EXPECT_TRUE(in_table());
  EXPECT_EQ(held(), rows);

  now = touched + seconds(600);
  worker.round();
  EXPECT_FALSE(in_table());
  EXPECT_EQ(held(), 0);
  EXPECT_EQ(err.count("pelkos-daemon: Photos: staging session 0x3 retired (idle for 600 s); released " +
                      std::to_string(rows) + " held objects"),
            1u)
      << err.text();
  auto later = d.call(stage, testing::SaveDrive::stage_body(3, end, 6 << 20, file));
  ASSERT_FALSE(later.ok());
  EXPECT_EQ(wire::text_of(later.error()),
            "staging session 0x3 is unknown: committed, idle-swept, or from before a restart");
}

}  // namespace
}  // namespace pelk::service::upload
