/*
 * Tests operations 21, 22, 23 and 62 by building request bodies field by field, running the
 * handlers and decoding their replies. Most tests call the handlers directly with a chosen time,
 * so expiry is tested without waiting; one goes through the Dispatcher to cover connections that
 * close. The fixture mounts a single drive whose registry starts at version kOpenedMs, which lets
 * tests name exact versions: one step up for a report that changed something or an expiry that
 * removed sessions. The helpers answer() and refused() check success or failure before handing on
 * the payload.
 */
#include "daemon/service/write/opens/open_reports.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "daemon/core/index/index.h"
#include "daemon/service/serve/dispatch/dispatcher.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/frame.h"
#include "daemon/service/serve/wire/put.h"
#include "testing/log_capture.h"
#include "testing/peak_memory.h"
#include "testing/temp_dir.h"

namespace pelk::service::opens {
namespace {

using std::chrono::seconds;

constexpr uint8_t kRead = 0x01;
constexpr uint8_t kWrite = kOpenForWriting;

struct Activity12 {
  uint32_t in_flight = 0;
  uint64_t idle_ms = 0;
};

// Encodes a report as open_report reads it. The count comes from entries, so tests that need a
// false count damage the bytes afterwards. Trailing bytes go last: one entry, no activity and
// trailing 11 give 12 + 17 + 11 = 40 bytes.
wire::Bytes report_body(uint64_t session, const std::vector<FileHold>& entries,
                        std::optional<Activity12> busy = std::nullopt, size_t trailing = 0) {
  wire::Bytes out;
  wire::put_u64(out, session);
  wire::put_u32(out, static_cast<uint32_t>(entries.size()));
  for (const FileHold& e : entries) {
    wire::put_u64(out, e.file);
    wire::put_u8(out, e.hold.mode);
    wire::put_u64(out, e.hold.since);
  }
  if (busy) {
    wire::put_u32(out, busy->in_flight);
    wire::put_u64(out, busy->idle_ms);
  }
  out.insert(out.end(), trailing, 0xEE);
  return out;
}

wire::Bytes id_body(uint64_t id) {
  wire::Bytes out;
  wire::put_u64(out, id);
  return out;
}

wire::Request request(uint8_t op, const wire::Bytes& body, uint64_t connection = 1) {
  // Static, because the request keeps only this object's address and is used after the function
  // returns.
  static const wire::ProgressWriter progress = [](uint64_t, uint8_t) { return true; };
  wire::Request r;
  r.op = op;
  r.body = body;
  r.connection = connection;
  r.progress = &progress;
  return r;
}

// Uses EXPECT because ASSERT doesn't work in a function that returns a value; after a failure the
// caller gets empty bytes.
wire::Bytes answer(const wire::OpResult& r) {
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : wire::text_of(r.error()));
  return r.ok() ? *r : wire::Bytes{};
}

std::string refused(const wire::OpResult& r) {
  EXPECT_FALSE(r.ok());
  return r.ok() ? "" : wire::text_of(r.error());
}

// A reply of operations 22 and 23: the version and (id, mode, since) entries.
struct Listed {
  uint64_t version = 0;
  std::vector<FileHold> entries;
};

Listed listed(const wire::Bytes& reply) {
  wire::Body b(reply);
  Listed out;
  out.version = b.u64().value();
  const uint32_t n = b.u32().value();
  for (uint32_t i = 0; i < n; ++i) {
    FileHold e;
    e.file = b.u64().value();
    e.hold.mode = b.u8().value();
    e.hold.since = b.u64().value();
    out.entries.push_back(e);
  }
  // Leftover bytes would mean that the reply's count and its entries disagree.
  EXPECT_EQ(b.left(), 0u);
  return out;
}

struct Busy {
  uint8_t known = 0;
  uint32_t in_flight = 0;
  uint64_t idle_ms = 0;
  std::vector<FileHold> writing;
};

Busy busy(const wire::Bytes& reply) {
  wire::Body b(reply);
  Busy out;
  out.known = b.u8().value();
  out.in_flight = b.u32().value();
  out.idle_ms = b.u64().value();
  const uint32_t n = b.u32().value();
  for (uint32_t i = 0; i < n; ++i) {
    FileHold e;
    e.file = b.u64().value();
    e.hold.mode = b.u8().value();
    e.hold.since = b.u64().value();
    out.writing.push_back(e);
  }
  EXPECT_EQ(b.left(), 0u);
  return out;
}

// One serving drive with a real index whose root holds the files "a", "b" and "c", and a registry
// made at t0.
class OpenReportsTest : public ::testing::Test {
 protected:
  // The callback builds a Daemon around an index in the temporary directory and keeps a second
  // reference in drive, through which the tests reach the registry and the index directly. drive
  // is null until the callback has run, so the files are created after mount_pending().
  OpenReportsTest()
      : fleet({{"", "alpha", dir.path(), {}}}, 64, 4, [this](const OpenRequest& r) -> Result<std::shared_ptr<Daemon>, OpenRefusal> {
          auto d = std::make_shared<Daemon>();
          d->root = r.root;
          d->name = r.name;
          d->label = r.name;
          auto opened = index::Index::open(dir.join("index.sqlite"));
          if (!opened.ok()) return Err(opened.error().display());
          d->index = std::make_shared<index::Index>(std::move(*opened));
          // Replaces the default registry, so that the tests know its first version and its
          // creation time.
          d->opens.value = Opens(kOpenedMs, t0);
          drive = d;
          return d;
        }) {
    configure_log({dir.path(), dir.join("daemon.log"), false, [] { return int64_t{7}; }});
    testing::StderrCapture quiet;
    fleet.mount_pending();
    for (const char* name : {"a", "b", "c"}) ids.push_back(drive->index->create_file(0, name).value());
  }

  static constexpr uint64_t kOpenedMs = 1'765'000'000'000;
  const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1000);
  // Members are built in this order and destroyed in reverse: fleet comes last because its
  // initializer reads dir and its callback writes drive.
  testing::TempDir dir;
  std::shared_ptr<Daemon> drive;
  std::vector<int64_t> ids;  // a, b, c
  Fleet fleet;

  void report(uint64_t session, const std::vector<FileHold>& entries, Clock::time_point at,
              std::optional<Activity12> activity_part = std::nullopt, uint64_t connection = 1) {
    const wire::Bytes body = report_body(session, entries, activity_part);
    EXPECT_TRUE(answer(open_report(*drive, request(21, body, connection), at)).empty());
  }
  uint64_t id(size_t i) const { return static_cast<uint64_t>(ids[i]); }
};

TEST_F(OpenReportsTest, AReportBodyIsDecodedOrRefusedWithItsSentence) {
  const FileHold one{7, {100, kWrite}};
  struct Case {
    const char* what;
    wire::Bytes body;
    std::optional<std::string> error;
    uint8_t known;  // what operation 62 then says of the activity part
  };
  // A report without entries is 12 bytes, so dropping one leaves 11.
  wire::Bytes eleven = report_body(0x2a, {});
  eleven.pop_back();
  // 12 + 2 * 17 is 46 bytes; at 45 the second entry lacks its last byte.
  wire::Bytes claims = report_body(0x2a, {one, one});
  claims.resize(claims.size() - 1);
  wire::Bytes huge = report_body(0x2a, {});
  // Bytes 8 to 11 are the count, after the u64 session; all ones read as 4294967295 in either byte
  // order.
  for (int i = 8; i < 12; ++i) huge[i] = 0xFF;
  const std::vector<Case> cases = {
      {"under 12 bytes", eleven, "short body", 0},
      {"an entry cut short", claims, "open report from session 0x2a claims 2 files and carries fewer", 0},
      {"a count no body could carry", huge, "open report from session 0x2a claims 4294967295 files and carries fewer", 0},
      {"11 bytes after the entries are no activity part", report_body(0x2a, {one}, std::nullopt, 11), std::nullopt, 0},
      {"bytes after the activity part are ignored", report_body(0x2a, {one}, Activity12{2, 0}, 3), std::nullopt, 1},
  };
  for (const Case& c : cases) {
    // A fresh registry for each case, so that a session or version left by the one before can't
    // affect it.
    Opens fresh(kOpenedMs, t0);
    std::swap(drive->opens.value, fresh);
    wire::OpResult r = open_report(*drive, request(21, c.body), t0);
    if (c.error) {
      EXPECT_EQ(refused(r), *c.error) << c.what;
      EXPECT_EQ(wire::kind_of(r.error()), wire::kErrorText) << c.what;
    } else {
      EXPECT_TRUE(answer(r).empty()) << c.what;
    }
    Busy after = busy(answer(activity(*drive, t0)));
    EXPECT_EQ(after.known, c.known) << c.what;
    EXPECT_EQ(after.writing.size(), c.error ? 0u : 1u) << c.what;
    EXPECT_EQ(drive->opens.value.version(), kOpenedMs + (c.error ? 0 : 1)) << c.what;
  }
}

#if defined(__SANITIZE_THREAD__)
// GCC announces ThreadSanitizer with a macro, while Clang can be asked through __has_feature;
// other compilers take the last branch.
constexpr bool kShadowedWrites = true;
#elif defined(__has_feature)
constexpr bool kShadowedWrites = __has_feature(thread_sanitizer);
#else
constexpr bool kShadowedWrites = false;
#endif

using testing::PeakMemory;

// One connection that makes session after session is refused past the cap, as a plain error.
TEST_F(OpenReportsTest, ReportsOfMoreSessionsThanAConnectionMayMakeAreRefused) {
  // Sessions 1 to 8 fill connection 1, the default of report(). All report at t0, so none has
  // expired to make room for 0x99.
  for (uint64_t session = 1; session <= kConnectionSessionCap; ++session) report(session, {{id(0), {1, kRead}}}, t0);
  wire::OpResult r = open_report(*drive, request(21, report_body(0x99, {{id(1), {1, kRead}}})), t0);
  EXPECT_EQ(refused(r), "connection 1 would hold 9 report sessions; the cap is 8");
  EXPECT_EQ(wire::kind_of(r.error()), 0xFF);
  EXPECT_TRUE(listed(answer(in_use(*drive, request(22, id_body(id(1))), t0))).entries.empty());
}

TEST_F(OpenReportsTest, AReportFarOverTheCapIsRefusedWithoutBeingCopiedOutOfItsFrame) {
  // Two million new files: a 34 MB frame, refused with the exact count.
  constexpr uint32_t kFiles = 2'000'000;
  wire::Bytes body;
  body.reserve(12 + size_t{kFiles} * 17);
  wire::put_u64(body, 0x2a);
  wire::put_u32(body, kFiles);
  for (uint64_t f = 1; f <= kFiles; ++f) {
    wire::put_u64(body, f);
    wire::put_u8(body, kRead);
    wire::put_u64(body, 100);
  }
  // Reset only once the frame is built, so that its 34,000,012 bytes belong to the starting figure
  // and not to the growth.
  PeakMemory::reset();
  const uint64_t before = PeakMemory::bytes();
  ASSERT_GT(before, 0u);
  wire::OpResult r = open_report(*drive, request(21, body), t0);
  const uint64_t grew = PeakMemory::bytes() - before;
  EXPECT_EQ(refused(r), "session 0x2a would hold 2000000 files; the cap is 65536");
  // Decoding the entries, or keeping their ids in a set, would take several times the frame.
  // (Under ThreadSanitizer every byte written has a shadow that weighs more than the frame.)
  if (!kShadowedWrites) {
    // The exact count needs one u64 per new file, 2,000,000 * 8 = 16 MB, which fits under the 34
    // MB frame.
    EXPECT_LT(grew, body.size()) << grew;
  }
  EXPECT_TRUE(listed(answer(in_use(*drive, request(22, id_body(1)), t0))).entries.empty());
}

TEST_F(OpenReportsTest, TheCapErrorIsAnsweredAndNothingOfThatReportApplies) {
  std::vector<FileHold> full;
  // Files 1000 to 66535, exactly the 65536 a session may hold.
  for (uint64_t f = 1000; f < 1000 + kSessionFileCap; ++f) full.push_back({f, {100, kRead}});
  report(0x2a, full, t0);
  // Filling the session set the flag; it is cleared so that the refused report can be seen to
  // leave it alone.
  drive->presence_nudge.store(false);
  const uint64_t version = drive->opens.value.version();

  // The 65,537th file, with a mode change and a drop before it in the same report.
  const wire::Bytes over = report_body(0x2a, {{1001, {5, kWrite}}, {1000, {100, 0}}, {id(0), {5, kRead}}});
  // The drop of 1000 makes no room in its own report: 65536 held plus 1 new is 65537.
  EXPECT_EQ(refused(open_report(*drive, request(21, over), t0)), "session 0x2a would hold 65537 files; the cap is 65536");
  EXPECT_FALSE(drive->presence_nudge.load());
  for (uint64_t kept : {1000, 1001}) {
    // Both files still show the mode and since of the first report, so neither the change nor the
    // drop went in ahead of the refusal.
    Listed holders = listed(answer(in_use(*drive, request(22, id_body(kept)), t0)));
    EXPECT_EQ(holders.version, version);
    EXPECT_EQ(holders.entries, (std::vector<FileHold>{{0x2a, {100, kRead}}})) << kept;
  }
  EXPECT_TRUE(listed(answer(in_use_children(*drive, request(23, id_body(0)), t0))).entries.empty());
}

TEST_F(OpenReportsTest, HoldersAndHeldChildrenAreListedWithTheRegistryVersion) {
  // Session 0x30 reports first and names c before a, so the ascending session ids and the index
  // order expected below can't come from arrival order.
  report(0x30, {{id(2), {300, kRead}}, {id(0), {40, kRead}}}, t0);
  report(0x10, {{id(2), {200, kWrite}}}, t0);
  drive->presence_nudge.store(false);
  const uint64_t rings = drive->bell.rings();
  report(0x10, {{id(2), {200, kWrite}}}, t0);  // nothing new: no nudge
  EXPECT_FALSE(drive->presence_nudge.load());
  EXPECT_EQ(drive->bell.rings(), rings) << "an unchanged report wakes nothing";
  report(0x10, {{id(0), {90, 0x40}}}, t0);
  EXPECT_TRUE(drive->presence_nudge.load());
  EXPECT_EQ(drive->bell.rings(), rings + 1) << "the presence worker waits on the bell";
  // Three of the four reports changed something; the repeated one doesn't count.
  const uint64_t version = kOpenedMs + 3;

  Listed holders = listed(answer(in_use(*drive, request(22, id_body(id(2))), t0)));
  EXPECT_EQ(holders.version, version);
  EXPECT_EQ(holders.entries, (std::vector<FileHold>{{0x10, {200, kWrite}}, {0x30, {300, kRead}}}));

  // In the index's order (a, then c); b, which nobody holds, is left out.
  Listed children = listed(answer(in_use_children(*drive, request(23, id_body(0)), t0)));
  EXPECT_EQ(children.version, version);
  EXPECT_EQ(children.entries,
            (std::vector<FileHold>{{id(0), {40, kRead | 0x40}}, {id(2), {200, kRead | kWrite}}}));

  Busy mounts = busy(answer(activity(*drive, t0)));
  EXPECT_EQ(mounts.known, 0);
  EXPECT_EQ(mounts.in_flight, 0u);
  EXPECT_EQ(mounts.idle_ms, 0u);
  // a has no writer and is missing; c is listed with the union of both modes, not just the
  // writer's.
  EXPECT_EQ(mounts.writing, (std::vector<FileHold>{{id(2), {200, kRead | kWrite}}}));

  const wire::Bytes seven(7, 0);
  EXPECT_EQ(refused(in_use(*drive, request(22, seven), t0)), "short body");
  EXPECT_EQ(refused(in_use_children(*drive, request(23, seven), t0)), "short body");
}

TEST_F(OpenReportsTest, AnIndexErrorListingTheFolderIsAnsweredAsIs) {
  // Renaming the table makes the listing query fail; the same call made directly gives the
  // sentence to expect.
  ASSERT_TRUE(drive->index->conn().exec("ALTER TABLE files RENAME TO files_gone").ok());
  auto failed = drive->index->children(0);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(refused(in_use_children(*drive, request(23, id_body(0)), t0)), failed.error().display());
}

TEST_F(OpenReportsTest, ASilentSessionIsGoneFromEveryQuestionAfterThirtySeconds) {
  report(0x10, {{id(1), {100, kWrite}}}, t0, Activity12{0, 500});
  const uint64_t version = drive->opens.value.version();
  // Measured from the report at t0, because questions don't renew a session.
  const Clock::time_point almost = t0 + seconds(29);
  EXPECT_EQ(listed(answer(in_use(*drive, request(22, id_body(id(1))), almost))).entries.size(), 1u);
  Busy before = busy(answer(activity(*drive, almost)));
  EXPECT_EQ(before.known, 1);
  // The 500 ms reported plus the 29,000 ms since then.
  EXPECT_EQ(before.idle_ms, 29'500u);

  // Exactly 30 seconds already counts as silent.
  const Clock::time_point later = t0 + seconds(30);
  Listed holders = listed(answer(in_use(*drive, request(22, id_body(id(1))), later)));
  EXPECT_TRUE(holders.entries.empty());
  // The first question after the deadline removes the session and raises the version; later ones
  // find nothing to remove, so it stays at version + 1.
  EXPECT_EQ(holders.version, version + 1);
  Listed children = listed(answer(in_use_children(*drive, request(23, id_body(0)), later)));
  EXPECT_TRUE(children.entries.empty());
  EXPECT_EQ(children.version, version + 1);
  Busy after = busy(answer(activity(*drive, later)));
  EXPECT_EQ(after.known, 0);
  EXPECT_TRUE(after.writing.empty());
}

// Through the dispatcher, as the connection server serves them: a session re-reported on a
// second connection outlives the close of the first.
TEST_F(OpenReportsTest, AClosingConnectionEndsOnlyTheSessionsItStillCarries) {
  Dispatcher d(fleet);
  const wire::Bytes first = report_body(0x2a, {{id(0), {100, kWrite}}});
  ASSERT_TRUE(answer(d.handle(request(21, first, /*connection=*/1))).empty());
  // Nothing changes in the holds, but the session now belongs to connection 2.
  ASSERT_TRUE(answer(d.handle(request(21, first, /*connection=*/2))).empty());
  const wire::Bytes other = report_body(0x2b, {{id(1), {100, kRead}}});
  ASSERT_TRUE(answer(d.handle(request(21, other, /*connection=*/1))).empty());

  // The list names both sessions connection 1 reported: 0x2a is kept because connection 2 carries
  // it now, and 0x2b ends.
  d.connection_ended(0, 1, {0x2a, 0x2b});
  const wire::Bytes ask = id_body(id(0));
  EXPECT_EQ(listed(answer(d.handle(request(22, ask)))).entries, (std::vector<FileHold>{{0x2a, {100, kWrite}}}));
  EXPECT_TRUE(listed(answer(d.handle(request(22, id_body(id(1)))))).entries.empty());

  d.connection_ended(0, 2, {0x2a});
  EXPECT_TRUE(listed(answer(d.handle(request(22, ask)))).entries.empty());
  EXPECT_TRUE(busy(answer(d.handle(request(62, {})))).writing.empty());
}

// Reporters and askers on several connection threads at once.
TEST_F(OpenReportsTest, ReportsAndQuestionsFromManyThreadsKeepEveryChange) {
  constexpr int kRounds = 200;
  std::vector<std::thread> threads;
  for (uint64_t session = 1; session <= 3; ++session) {
    threads.emplace_back([&, session] {
      for (int i = 0; i < kRounds; ++i) {
        // since differs in each round, so every report is a change and has to raise the version.
        const wire::Bytes body = report_body(session, {{id(0), {static_cast<uint64_t>(i), kWrite}}});
        EXPECT_TRUE(open_report(*drive, request(21, body, session), t0).ok());
      }
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      EXPECT_TRUE(in_use_children(*drive, request(23, id_body(0)), t0).ok());
      EXPECT_TRUE(activity(*drive, t0).ok());
    }
  });
  for (std::thread& t : threads) t.join();
  Listed holders = listed(answer(in_use(*drive, request(22, id_body(id(0))), t0)));
  // 3 sessions * 200 rounds = 600 steps; a lost update would show as a smaller number. The shared
  // t0 keeps expiry from adding any.
  EXPECT_EQ(holders.version, kOpenedMs + 3 * kRounds);
  EXPECT_EQ(holders.entries.size(), 3u);
}

}  // namespace
}  // namespace pelk::service::opens
