// Publication of a layout-2 drive's committed versions through the authority (the gateway
// stand-in), driven by the upload worker's rounds on a clock the test moves.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "daemon/core/cache/cache.h"
#include "daemon/core/fetch/reach/reach.h"
#include "daemon/core/index/test_support.h"
#include "daemon/remote/lease/lease.h"
#include "daemon/core/index/key.h"
#include "daemon/core/publication/manifest/publish.h"
#include "daemon/service/drives/credentials/layout_slot.h"
#include "daemon/service/write/opens/opens.h"
#include "daemon/service/write/publish/authority_pass.h"
#include "daemon/service/write/publish/publish_refused.h"
#include "daemon/service/write/publish/publish_to_authority.h"
#include "daemon/service/write/upload/upload_worker.h"
#include "daemon/service/serve/fleet/fleet.h"
#include "daemon/service/serve/status/fleet_status.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"
#include "testing/log_capture.h"
#include "testing/two_machines.h"

namespace pelk::service::upload {
namespace {

using index::test::exec;
using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::TwoMachines;

class PublicationRounds : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    moto_ = testing::MotoServer::start(&why).release();
    ASSERT_NE(moto_, nullptr) << why;
  }
  static void TearDownTestSuite() {
    delete moto_;
    moto_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(moto_, nullptr);
    std::string why;
    two_ = TwoMachines::start(*moto_, &why);
    ASSERT_TRUE(two_) << why;
    handover_.hand("org", TwoMachines::kDeviceA);

    drive_ = std::make_shared<Daemon>();
    drive_->root = two_->a().root->path();
    drive_->id = TwoMachines::kDrive;
    drive_->label = "pub";
    drive_->key = two_->drive_key();
    drive_->reach = reach::Reach::configured();
    const std::string endpoint = "127.0.0.1:" + std::to_string(moto_->port());
    drive_->live = lease::LiveR2::fixed(s3::R2(endpoint, two_->bucket(), "AKIDTEST", "SECRETTEST"));
    // A reader's lease of a layout-2 drive: no workspace, so nothing ships and publication runs.
    drive_->layout = std::make_shared<LayoutSlot>();
    drive_->layout->put(Leased{2, std::string(lease::kReadOnlyScope), TwoMachines::kPrefix, std::nullopt, nullptr});
    auto index = index::Index::open(drive_->root + "/index.sqlite");
    ASSERT_TRUE(index.ok()) << index.error().display();
    drive_->index = std::make_shared<index::Index>(std::move(index).value());
    auto cache = cache::Cache::open(drive_->root, uint64_t{1} << 34, drive_->key);
    ASSERT_TRUE(cache.ok()) << cache.error().text();
    drive_->cache = std::shared_ptr<cache::Cache>(std::move(cache).value());
  }

  UploadWorker worker() {
    WorkerEnv e;
    e.now = [this] { return now(); };
    e.sleep = [this](std::chrono::nanoseconds d) { clock_ += d; };
    e.yield_setting = "0";
    e.gateway = two_->authority().base();
    e.handover = &handover_;
    return UploadWorker::start(drive_, drive_->live, e);
  }
  Instant now() const { return Instant(clock_); }

  // A file of `blocks` 100-byte blocks, each in a committed pack of machine A's own, as a save that
  // shipped its blocks leaves it; owed publication.
  int64_t create(const std::string& name, uint32_t fill, uint32_t blocks = 1) {
    index::Index& ix = two_->a().index;
    auto id = ix.create_file(0, name);
    EXPECT_TRUE(id.ok()) << id.error().display();
    const std::string file = std::to_string(*id);
    const std::string pack_base = std::string(TwoMachines::kPrefix) + "c/" + TwoMachines::kDeviceA + "/p/";
    exec(ix.conn(), "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
                        std::to_string(blocks) +
                        ") INSERT INTO objects (hash, len, resident) SELECT unhex(printf('%032x%032x', " +
                        std::to_string(fill) + ", i)), 100, 1 FROM n");
    exec(ix.conn(), "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
                        std::to_string(blocks) + ") INSERT INTO blocks (file_id, idx, byte_offset, hash) SELECT " +
                        file + ", i, i * 100, unhex(printf('%032x%032x', " + std::to_string(fill) + ", i)) FROM n");
    exec(ix.conn(), "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
                        std::to_string(blocks) + ") INSERT INTO locations (hash, okey, offset, sealed_len) SELECT " +
                        "unhex(printf('%032x%032x', " + std::to_string(fill) + ", i)), '" + pack_base +
                        "' || printf('%032x%032x', " + std::to_string(fill) + ", i), 0, 128 FROM n");
    exec(ix.conn(), "UPDATE files SET size = " + std::to_string(uint64_t{blocks} * 100) +
                        ", generation = generation + 1 WHERE id = " + file);
    return *id;
  }

  // One pass through the authority with the open-file registry judged at `at`.
  publish::PassReport pass(Instant at) {
    std::vector<std::string> missing;
    const cipher::Cipher cipher(two_->drive_key());
    publish::PassArgs args{two_->a().index,      cipher,          two_->a().gateway, TwoMachines::kDrive,
                           TwoMachines::kPrefix, std::nullopt,    state_.too_large_files,
                           state_.promoted_so_far, missing,       *drive_,           at};
    auto report = publish::authority_pass(args);
    EXPECT_TRUE(report.ok()) << report.error();
    return report.ok() ? *report : publish::PassReport{};
  }

  // The drive's count of saves not yet published, as operation 9 answers it for the app: the
  // section after the refusal bytes.
  uint64_t saves_waiting_in_reach() {
    Fleet fleet({{"", "pub", drive_->root, {}}}, 64, 4,
                [this](const OpenRequest&) -> Result<std::shared_ptr<Daemon>, OpenRefusal> { return drive_; });
    fleet.mount_pending();
    wire::Request asked;
    const wire::ProgressWriter progress = [](uint64_t, uint8_t) { return true; };
    asked.op = 9;
    asked.progress = &progress;
    auto reply = status::reach(fleet, asked, now());
    EXPECT_TRUE(reply.ok());
    if (!reply.ok()) return 0;
    wire::Body b(*reply);
    EXPECT_EQ(b.u32().value(), 1u);
    b.str().value();
    b.u8().value();
    b.u64().value();
    b.str().value();
    b.u64().value();
    b.str().value();
    b.u8().value();
    const uint64_t saves = b.u64().value();
    EXPECT_EQ(b.left(), 0u);
    return saves;
  }

  size_t publications_sent() const { return two_->authority().requests("publications").size(); }
  uint64_t owed() { return two_->a().index.manifests_owed_count().value(); }
  seconds wait_left(const UploadWorker& w) const {
    return duration_cast<seconds>(w.publication().next_publish - now());
  }

  static testing::MotoServer* moto_;
  std::unique_ptr<TwoMachines> two_;
  Handover handover_;
  std::shared_ptr<Daemon> drive_;
  std::chrono::nanoseconds clock_{std::chrono::hours(1000)};
  publish::AuthorityState state_;
};

testing::MotoServer* PublicationRounds::moto_ = nullptr;

TEST_F(PublicationRounds, AnOwedVersionIsPublishedAndItsMarkCleared) {
  testing::StderrCapture err;
  create("a.txt", 1);
  UploadWorker w = worker();
  w.round();
  EXPECT_EQ(publications_sent(), 1u);
  EXPECT_EQ(owed(), 0u);
  EXPECT_EQ(err.count("pelkos-daemon: pub: published 1 version(s) and 0 delete(s) through the authority"), 1u)
      << err.text();
  EXPECT_EQ(err.count("pelkos-daemon: pub: this Mac holds no workspace on this layout-2 drive"), 1u);
}

// A drive with nothing owed, stranded or orphaned: a pass over an index that has not moved since
// such a pass asks it nothing, and a version saved then is published at the very next pass.
TEST_F(PublicationRounds, AnIdleDriveIsNotPassedOverAgainUntilItsIndexMoves) {
  index::Index& ix = two_->a().index;
  size_t asked = 0;
  sqlite3_trace_v2(
      ix.conn().raw(), SQLITE_TRACE_STMT,
      [](unsigned, void* count, void* stmt, void*) {
        const std::string text = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        if (!text.starts_with("PRAGMA")) ++*static_cast<size_t*>(count);
        return 0;
      },
      &asked);
  const publish::AuthorityCall call{two_->authority().base(), &handover_, nullptr, TwoMachines::kPrefix,
                                    [this] { return now(); }};
  EXPECT_EQ(publish::publish_to_authority(*drive_, ix, call, state_), std::nullopt);
  const size_t first = asked;
  EXPECT_GT(first, 0u);
  for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(publish::publish_to_authority(*drive_, ix, call, state_), std::nullopt);
  EXPECT_EQ(asked, first) << "an idle drive was passed over again";
  EXPECT_EQ(publications_sent(), 0u);

  create("a.txt", 1);
  EXPECT_EQ(publish::publish_to_authority(*drive_, ix, call, state_), std::nullopt);
  EXPECT_EQ(publications_sent(), 1u);
  EXPECT_EQ(owed(), 0u);
  sqlite3_trace_v2(ix.conn().raw(), 0, nullptr, nullptr);
}

// The authority unavailable without a retry hint: the resend waits 15 s, 30 s, then 60 s, each
// stretched by at most 1023/8192 of itself, and no request goes out before that.
TEST_F(PublicationRounds, A503WithoutAHintBacksOffFifteenThirtySixtySeconds) {
  testing::StderrCapture err;
  create("a.txt", 1);
  two_->authority().set_fault("publications",
                              standin::Fault{standin::Fault::Kind::Unavailable, 3, "", R"({"retry":true})"});
  UploadWorker w = worker();
  struct Window {
    double least, most;  // seconds
  };
  const Window windows[] = {{15, 16.875}, {30, 33.75}, {60, 67.5}};
  for (size_t attempt = 0; attempt < std::size(windows); ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    // Rounds every 2 s until one sends.
    const size_t sent = publications_sent();
    for (int rounds = 0; rounds < 40 && publications_sent() == sent; ++rounds) w.round();
    ASSERT_EQ(publications_sent(), sent + 1);
    const double left = std::chrono::duration<double>(w.publication().next_publish - now()).count();
    EXPECT_GE(left, windows[attempt].least);
    EXPECT_LT(left, windows[attempt].most);
    EXPECT_EQ(w.publication().attempts, attempt + 1);
    EXPECT_FALSE(w.publication().waited_on_server);
  }
  EXPECT_EQ(err.count("pelkos-daemon: pub: the authority asked for a retry without a usable Retry-After, so the "
                      "resend falls back to the outage backoff ("),
            3u)
      << err.text();
  EXPECT_EQ(err.count("pelkos-daemon: pub: PUBLICATION DEFERRED (Unreachable): "), 1u) << "throttled for 300 s";
  // The fault is spent: the next try publishes.
  for (int rounds = 0; rounds < 40 && owed() > 0; ++rounds) w.round();
  EXPECT_EQ(owed(), 0u);
  EXPECT_EQ(w.publication().attempts, 0u);
}

// The authority unavailable: saves committed here stay owed, and the reachability answer the app
// polls counts them (a save made during the outage at once, folders never) until they are
// published.
TEST_F(PublicationRounds, SavesKeptThroughAnOutageAreCountedInTheReachAnswerUntilPublished) {
  testing::StderrCapture err;
  EXPECT_EQ(saves_waiting_in_reach(), 0u);
  create("a.txt", 1);
  create("b.txt", 2, 3);
  ASSERT_TRUE(two_->a().index.mkdir_in(0, "Plans").ok());
  two_->authority().set_fault("publications",
                              standin::Fault{standin::Fault::Kind::Unavailable, 1, "", R"({"retry":true})"});
  UploadWorker w = worker();
  w.round();
  ASSERT_EQ(publications_sent(), 1u);
  {
    std::lock_guard hold(drive_->publish_deferral.lock);
    ASSERT_TRUE(drive_->publish_deferral.value) << "the send was deferred: " << err.text();
  }
  EXPECT_EQ(saves_waiting_in_reach(), 2u);
  EXPECT_EQ(saves_waiting_in_reach(), 2u) << "asked again over an index that did not move";

  create("c.txt", 3);
  EXPECT_EQ(saves_waiting_in_reach(), 3u) << "a save made during the outage is counted at the next answer";

  for (int rounds = 0; rounds < 40 && owed() > 0; ++rounds) w.round();
  ASSERT_EQ(owed(), 0u) << err.text();
  EXPECT_EQ(saves_waiting_in_reach(), 0u);
}

TEST_F(PublicationRounds, TheAuthoritysRetryAfterIsTakenWithinOneToSixtySeconds) {
  struct Case {
    const char* header;
    int64_t waits;
  };
  for (const Case& c : {Case{"0", 1}, Case{"300", 60}, Case{"9", 9}}) {
    SCOPED_TRACE(c.header);
    testing::StderrCapture err;
    create(std::string("f") + c.header, static_cast<uint32_t>(c.waits) + 10);
    two_->authority().set_fault("publications",
                                standin::Fault{standin::Fault::Kind::Unavailable, 1, c.header, R"({"retry":true})"});
    UploadWorker w = worker();
    w.round();
    EXPECT_EQ(w.publication().next_publish - now(), seconds(c.waits));
    EXPECT_TRUE(w.publication().waited_on_server);
    EXPECT_EQ(w.publication().attempts, 0u);
    EXPECT_EQ(err.count("without a usable Retry-After"), 0u);
    for (int rounds = 0; rounds < 40 && owed() > 0; ++rounds) w.round();
    EXPECT_EQ(owed(), 0u);
  }
}

TEST_F(PublicationRounds, ARefusalIsListedByOp49AndReleasedOnceByANewSession) {
  testing::StderrCapture err;
  create("a.txt", 1);
  two_->authority().set_fault(
      "publications", standin::Fault{standin::Fault::Kind::Status, 1, "", R"({"reason":"device_revoked"})", 401});
  UploadWorker w = worker();
  w.round();
  EXPECT_EQ(err.count("pelkos-core: publishing /a.txt is REFUSED (Denied): "), 1u) << err.text();
  EXPECT_EQ(err.count("0 publication(s) PARKED after a restore of the authority and 1 REFUSED"), 1u) << err.text();

  auto listed = publish::publish_refused(*drive_);
  ASSERT_TRUE(listed.ok());
  wire::Bytes expected;
  wire::put_u32(expected, 1);
  wire::put_text(expected, "/a.txt");
  wire::put_text(expected, "device_revoked");
  const std::string text = two_->a().index.publication_refused().value().at(0).second;
  wire::put_text(expected, text);
  EXPECT_EQ(*listed, expected);
  EXPECT_NE(text.find("device_revoked"), std::string::npos) << text;

  // Not resent until something changes.
  for (int i = 0; i < 3; ++i) w.round();
  EXPECT_EQ(publications_sent(), 1u);
  EXPECT_EQ(err.count(" REFUSED; their saves are kept on this Mac"), 1u) << "said at most once per 300 s";

  handover_.hand("org", TwoMachines::kDeviceA);
  w.round();
  w.round();
  EXPECT_EQ(err.count("pelkos-daemon: pub: a new session, so 1 refused publication(s) will be sent again"), 1u)
      << err.text();
  EXPECT_EQ(*publish::publish_refused(*drive_), wire::Bytes(4, 0));
  EXPECT_EQ(publications_sent(), 2u);
  EXPECT_EQ(owed(), 0u);
}

TEST_F(PublicationRounds, AParkedOpHoldsEveryPublicationOfTheDrive) {
  testing::StderrCapture err;
  create("a.txt", 1);
  create("b.txt", 2);
  create("c.txt", 3);
  two_->authority().force_publications(standin::Forced::Fenced);
  const publish::PassReport report = pass(now());
  EXPECT_EQ(report.parked, 3u);
  EXPECT_EQ(report.published, 0u);
  EXPECT_EQ(publications_sent(), 1u) << "only the op the authority fenced was sent";
  EXPECT_EQ(owed(), 3u);
}

TEST_F(PublicationRounds, AVersionTooLargeToPublishIsSaidOnceAndLookedAtAgainOnceItChanges) {
  testing::StderrCapture err;
  const int64_t id = create("huge.bin", 7, 131073);  // one pack more than a version may name
  UploadWorker w = worker();
  w.round();
  w.round();
  const std::string said = "pelkos-daemon: pub: /huge.bin (file " + std::to_string(id) + ") is TOO LARGE TO PUBLISH: ";
  EXPECT_EQ(err.count(said), 1u) << err.text().substr(0, 4000);
  EXPECT_EQ(publications_sent(), 0u);
  EXPECT_EQ(owed(), 1u);

  exec(two_->a().index.conn(), "UPDATE files SET generation = generation + 1 WHERE id = " + std::to_string(id));
  w.round();
  EXPECT_EQ(err.count(said), 2u);
  EXPECT_EQ(publications_sent(), 0u);
}

TEST_F(PublicationRounds, AVersionTheAuthorityAlreadyAcceptedIsClearedWithoutARequest) {
  const int64_t id = create("a.txt", 1);
  UploadWorker w = worker();
  w.round();
  ASSERT_EQ(publications_sent(), 1u);
  ASSERT_EQ(owed(), 0u);
  // Touched again with the same content: owed, and nothing new to say.
  exec(two_->a().index.conn(), "UPDATE files SET generation = generation + 1 WHERE id = " + std::to_string(id));
  ASSERT_EQ(owed(), 1u);
  w.round();
  EXPECT_EQ(owed(), 0u);
  EXPECT_EQ(publications_sent(), 1u);
}

}  // namespace
}  // namespace pelk::service::upload

namespace pelk::service::upload {
namespace {

// A file a mount created (empty, nothing committed onto it yet) is a save in flight: it is held
// back from the authority while it is younger than 10 s, while a mount may still write it, or
// while a staging folder still owes its save; after that it is published as the empty file it is.
TEST_F(PublicationRounds, AFileCreatedEmptyIsHeldWhileItsSaveIsStillOwedHere) {
  constexpr uint8_t kRead = 0x01;
  struct Case {
    const char* what;
    int64_t created_ago_ms;
    std::function<void(opens::Opens&, uint64_t file, Instant now)> registry;
    bool intent;  // a staging folder holds an intent of the file's save
    bool held;
  };
  auto nothing = [](opens::Opens&, uint64_t, Instant) {};
  auto holds = [](uint8_t mode, std::chrono::seconds ended_ago) {
    return [=](opens::Opens& o, uint64_t file, Instant now) {
      ASSERT_TRUE(o.report(7, 1, std::vector<opens::FileHold>{{file, {1, mode}}}, now - ended_ago - seconds(1)).ok());
      if (ended_ago.count() > 0) o.end(7, 1, now - ended_ago);
    };
  };
  auto registry_made = [](std::chrono::seconds ago) {
    return [=](opens::Opens& o, uint64_t, Instant now) { o = opens::Opens(1, now - ago); };
  };
  const Case cases[] = {
      {"created 9 s ago", 9000, nothing, false, true},
      {"created 11 s ago, nothing holds it", 11000, nothing, false, false},
      {"created in the future", -5000, nothing, false, false},
      {"held open for writing", 60000, holds(opens::kOpenForWriting, seconds(0)), false, true},
      {"held open for reading only", 60000, holds(kRead, seconds(0)), false, false},
      {"its writer's connection closed 29 s ago", 60000, holds(opens::kOpenForWriting, seconds(29)), false, true},
      {"its writer's connection closed 30 s ago", 60000, holds(opens::kOpenForWriting, seconds(30)), false, false},
      {"a reader's connection closed 5 s ago", 60000, holds(kRead, seconds(5)), false, false},
      {"the registry made 29 s ago", 60000, registry_made(seconds(29)), false, true},
      {"the registry made 30 s ago", 60000, registry_made(seconds(30)), false, false},
      {"an intent of its save waits in a staging folder", 60000, nothing, true, true},
  };
  index::test::HeldWallClock wall;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::StderrCapture err;
    testing::TempDir stage("stage");
    drive_->stage_roots = {stage.path()};
    drive_->opens.value = opens::Opens();
    const std::string name = "new-" + std::to_string(++n) + ".txt";
    auto id = two_->a().index.create_file(0, name);
    ASSERT_TRUE(id.ok()) << id.error().display();
    if (c.intent) stage.write("x.land", "pelk-landing 1\nid " + std::to_string(*id) + "\nversion 0\nparent 0\nname 61\n");
    c.registry(drive_->opens.value, static_cast<uint64_t>(*id), now());
    wall.advance(c.created_ago_ms);
    const size_t sent = publications_sent();

    const publish::PassReport report = pass(now());
    const std::string said = "pelkos-core: /" + name + " (item " + std::to_string(*id) +
                             ") was created empty and no mount holds it open for write any more, with nothing "
                             "committed onto it; it publishes as the empty file it is";
    const int64_t marks =
        two_->a().index.conn().query_int("SELECT COUNT(*) FROM created_empty WHERE id = ?1", *id).value().value_or(0);
    if (c.held) {
      EXPECT_EQ(report.held, 1u);
      EXPECT_EQ(publications_sent(), sent);
      EXPECT_EQ(err.count(said), 0u);
      EXPECT_EQ(marks, 1);
    } else {
      EXPECT_EQ(report.published, 1u);
      EXPECT_EQ(publications_sent(), sent + 1);
      EXPECT_EQ(err.count(said), 1u) << err.text();
      EXPECT_EQ(marks, 0) << "the mark of a create that settled is dropped";
    }
    // Each case's file is settled before the next, so that every pass judges one file.
    exec(two_->a().index.conn(), "UPDATE files SET generation = 1 WHERE id = " + std::to_string(*id));
    exec(two_->a().index.conn(), "DELETE FROM manifest_dirty WHERE id = " + std::to_string(*id));
    wall.advance(-c.created_ago_ms);
  }
}

// Held for writing, then its writer's connection closes: still held for 30 s, then published as
// the empty file it is. The owed save is said once, however many passes ask.
TEST_F(PublicationRounds, AFileLeftEmptyAfterItsWriterWentIsPublishedEmptyThirtySecondsLater) {
  index::test::HeldWallClock wall;
  testing::StderrCapture err;
  testing::TempDir stage("stage");
  drive_->stage_roots = {stage.path()};
  auto id = two_->a().index.create_file(0, "draft.txt");
  ASSERT_TRUE(id.ok());
  const uint64_t file = static_cast<uint64_t>(*id);
  ASSERT_TRUE(drive_->opens.value.report(9, 3, std::vector<opens::FileHold>{{file, {1, opens::kOpenForWriting}}}, now()).ok());
  wall.advance(60000);
  const std::string parked = stage.write("drv/recovery/x.land", "pelk-landing 1\nid " + std::to_string(file) +
                                                                  "\nversion 0\nparent 0\nname 61\n");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pass(now()).held, 1u);
  EXPECT_EQ(err.count("pelkos-daemon: pub: item " + std::to_string(file) +
                      " was created empty and a save of it is still owed from this Mac (" + parked +
                      "); it is NOT published as empty, and waits for that save"),
            0u)
      << "a writer holds it, so the staging folders are not even read";
  drive_->opens.value.end(9, 3, now());
  EXPECT_EQ(pass(now() + seconds(29)).held, 1u);
  EXPECT_EQ(publications_sent(), 0u);
  // Past the grace, the intent still owes it; once that is gone, it goes out empty.
  EXPECT_EQ(pass(now() + seconds(30)).held, 1u);
  EXPECT_EQ(pass(now() + seconds(31)).held, 1u);
  EXPECT_EQ(err.count("was created empty and a save of it is still owed from this Mac (" + parked + ")"), 1u)
      << err.text();
  ASSERT_EQ(::unlink(parked.c_str()), 0);
  EXPECT_EQ(pass(now() + seconds(31)).published, 1u);
  ASSERT_EQ(publications_sent(), 1u);
  const std::string body = two_->authority().requests("publications").at(0).body;
  EXPECT_NE(body.find("\"kind\":\"live\""), std::string::npos) << body;
  EXPECT_EQ(err.count("pelkos-core: /draft.txt (item " + std::to_string(file) + ") was created empty and no mount"),
            1u);
  EXPECT_EQ(owed(), 0u);
}

}  // namespace
}  // namespace pelk::service::upload

namespace pelk::service::upload {
namespace {

// The owed mark of a row is cleared by the pass that published the row's current version. A
// per-file manifest pass that meets a row whose version the authority has not taken (its op
// deferred, or a race lost) writes its manifest but leaves the mark, so the publish loop still
// sends it.
TEST_F(PublicationRounds, AManifestPassLeavesTheMarkOfAVersionTheAuthorityHasNotTaken) {
  const cipher::Cipher cipher(two_->drive_key());
  auto manifest_pass = [&] {
    auto done = manifest::publish(two_->a().index, two_->a().store, TwoMachines::kPrefix, cipher, 512);
    ASSERT_TRUE(done.ok()) << done.error().display();
    EXPECT_EQ(done->written, 1u);
  };

  // Deferred: the op waits, and is sent again and accepted once the authority answers.
  create("waits.txt", 1);
  two_->authority().set_fault("publications",
                              standin::Fault{standin::Fault::Kind::Unavailable, 1, "", R"({"retry":true})"});
  EXPECT_TRUE(pass(now()).deferral);
  manifest_pass();
  EXPECT_EQ(owed(), 1u) << "the manifest pass cleared a mark the publish loop still owns";
  EXPECT_EQ(pass(now()).published, 1u);
  EXPECT_EQ(publications_sent(), 2u);
  pass(now());
  EXPECT_EQ(owed(), 0u);

  // Lost to another machine's version: the mark stays through a manifest pass, for the publish
  // loop to publish again once the conflict is resolved.
  create("lost.txt", 2);
  two_->authority().force_publications(standin::Forced::Conflict);
  EXPECT_EQ(pass(now()).lost, 1u);
  manifest_pass();
  EXPECT_EQ(owed(), 1u);
}

}  // namespace
}  // namespace pelk::service::upload
