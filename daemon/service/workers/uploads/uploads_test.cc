/*
 * Checks both directions of upload listing and the operation that shows the result. The tests of
 * this machine's uploads mostly feed reports_of made-up lists and clock values, so limits and idle
 * times are exact, while one runs mine against a real index and counts its statements. The tests
 * of other devices' uploads seal names as a remote machine would, pass them to listed and read the
 * rows back through uploads_elsewhere. Reusing one Tracks across calls is what exercises the
 * log-once rules.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/index/index.h"
#include "daemon/service/testing/served_drive.h"
#include "daemon/service/workers/uploads/others_uploads.h"
#include "daemon/service/workers/uploads/own_uploads.h"
#include "daemon/service/workers/uploads/uploads_elsewhere.h"
#include "daemon/service/serve/wire/body.h"
#include "platform/crypto.h"
#include "testing/log_capture.h"

namespace pelk::service::uploads {
namespace {

using std::chrono::seconds;
using testing::ServedDrive;

// Parent of the made-up uploads; a listing under it has the path "/" plus its name.
constexpr const char* kRoot = "00000000000000000000000000000000";
constexpr uint64_t kMiB = 1 << 20;

// Pads to 32 hex digits, so the buffer needs 33 bytes with the terminator. key_of(10) ends in
// "0a".
std::string key_of(int n) {
  char buf[33];
  std::snprintf(buf, sizeof buf, "%032x", n);
  return buf;
}

// Different seeds give different keys, since the first byte is the seed itself. Tests use a second
// seed to make names that the drive's key cannot open.
cipher::Key drive_key(uint8_t seed) {
  cipher::Key k{};
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(seed + 3 * i);
  return k;
}

// A 100 MiB upload. With the default owed of 0 it reports as fully sent; owed of 60 MiB gives 40
// MiB sent. An empty name is replaced by one made from n.
index::uploads::UploadingHere here(int n, int64_t owed = 0, std::string name = "") {
  return {n, key_of(n), kRoot, name.empty() ? "take " + std::to_string(n) + ".mov" : name, 100 * kMiB, owed, 1700};
}

std::vector<index::uploads::UploadingHere> many(int n) {
  std::vector<index::uploads::UploadingHere> out;
  for (int i = 1; i <= n; ++i) out.push_back(here(i));
  return out;
}

// Holds the line without the daemon's prefix, as the log is searched for part of a line.
constexpr const char* kPartly40 =
    "Studio: UPLOADS PARTLY LISTED: 40 new files are uploading and other devices list at most 32; the rest appear "
    "once the first ones ship";

// The calls share one Tracks and their order matters: lists of 40, 40, 10 and 40 log on the first
// and the fourth, because the list of 10 clears partly_warned.
TEST(OwnUploads, AtMost32AreReportedAndTheLineSaysHowManyOnceWhileItLasts) {
  testing::StderrCapture log;
  Tracks tracks;
  const Now now{1'800'000'000'000, Clock::time_point{} + std::chrono::hours(10)};
  auto reports = reports_of(many(40), false, drive_key(1), tracks, "Studio", now);
  ASSERT_EQ(reports.size(), 32u);
  EXPECT_EQ(reports.front().file, key_of(1));
  EXPECT_EQ(reports.back().file, key_of(32));
  EXPECT_EQ(tracks.progress.size(), 32u);
  EXPECT_EQ(log.count(kPartly40), 1u);

  reports_of(many(40), false, drive_key(1), tracks, "Studio", now);
  EXPECT_EQ(log.count(kPartly40), 1u) << "still above 32: not logged again";

  EXPECT_EQ(reports_of(many(10), false, drive_key(1), tracks, "Studio", now).size(), 10u);
  reports_of(many(40), false, drive_key(1), tracks, "Studio", now);
  EXPECT_EQ(log.count(kPartly40), 2u) << "the condition cleared and came back";

  // The earlier Tracks has partly_warned set by now and would silence this line. Here `more` alone
  // triggers it, with 3 files being far below the limit of 32.
  Tracks fresh;
  reports_of(many(3), true, drive_key(1), fresh, "Studio", now);
  EXPECT_EQ(log.count("Studio: UPLOADS PARTLY LISTED: 3 new files are uploading (and more are owed than were looked "
                      "through) and other devices list at most 32"),
            1u);
}

// The presence worker asks for this Mac's uploads every second: an index that has not moved since
// the last look is not asked again, and a new file saved meanwhile on another connection is in
// the very next report.
TEST(OwnUploads, AnUnmovedIndexIsNotAskedAgainAndANewUploadIsInTheNextReport) {
  ServedDrive d;
  // A second connection to the drive's index file, so the later commit reaches it as another
  // connection's change.
  auto ix = index::Index::open(d.drive().cache->index_path());
  ASSERT_TRUE(ix.ok()) << ix.error().display();
  size_t asked = 0;
  sqlite3_trace_v2(
      ix->conn().raw(), SQLITE_TRACE_STMT,
      [](unsigned, void* count, void* stmt, void*) {
        if (!std::string(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))).starts_with("PRAGMA")) ++*static_cast<size_t*>(count);
        return 0;
      },
      &asked);
  Tracks tracks;
  std::optional<HereSeen> seen;
  const Now now{1'800'000'000'000, Clock::time_point{} + std::chrono::hours(10)};
  auto first = mine(*ix, drive_key(1), tracks, "Studio", now, &seen);
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->empty());
  const size_t once = asked;
  // Shows that the counter works; if it stayed at 0, the equality after the repeated looks would
  // prove nothing.
  EXPECT_GT(once, 0u);
  for (int look = 0; look < 3; ++look) EXPECT_TRUE(mine(*ix, drive_key(1), tracks, "Studio", now, &seen)->empty());
  EXPECT_EQ(asked, once);

  // 70 MiB is above the 64 MiB minimum, so the file qualifies for the report.
  d.commit_zeros("take.mov", 70 * kMiB);
  auto next = mine(*ix, drive_key(1), tracks, "Studio", now, &seen);
  ASSERT_TRUE(next.has_value());
  EXPECT_GT(asked, once);
  // asked is declared after ix and goes away before it, so the hook comes off here to keep a
  // closing connection from writing to it.
  sqlite3_trace_v2(ix->conn().raw(), 0, nullptr, nullptr);
  ASSERT_EQ(next->size(), 1u);
  EXPECT_EQ(next->front().size, 70 * kMiB);
}

TEST(OwnUploads, ALongNameIsLeftOutAndLoggedOnceAndTheRestKeepTheirPlaces) {
  testing::StderrCapture log;
  Tracks tracks;
  // One byte over kNameAtMost; a name of 255 bytes would still be reported.
  const std::string long_name(256, 'n');
  const std::vector<index::uploads::UploadingHere> list = {here(1), here(2, 0, long_name), here(3)};
  const Now now{1000, Clock::time_point{}};
  // The second round finds the name in long_names, so the line must not appear again.
  for (int round = 0; round < 2; ++round) {
    auto reports = reports_of(list, false, drive_key(1), tracks, "Studio", now);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].file, key_of(3));
  }
  EXPECT_EQ(log.count("Studio: UPLOAD NOT LISTED: a file name of 256 bytes is longer than the 255 other devices "
                      "accept"),
            1u);
  EXPECT_EQ(log.count("PARTLY"), 0u);
}

// With 60 of 100 MiB owed at t0 and again four seconds later, sent stays at 40 MiB, idle_ms
// reaches 4000 and since keeps the first call's 5000. Owing only 10 MiB at seven seconds raises
// sent to 90 MiB and sets idleness back to 0.
TEST(OwnUploads, AStalledUploadGrowsIdleWhileItsSinceStaysAndAFileThatLeavesStartsAfresh) {
  Tracks tracks;
  const cipher::Key key = drive_key(1);
  const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(10);
  auto first = reports_of({here(1, 60 * kMiB)}, false, key, tracks, "Studio", {5000, t0});
  auto later = reports_of({here(1, 60 * kMiB)}, false, key, tracks, "Studio", {9000, t0 + seconds(4)});
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(first[0].sent, 40 * kMiB);
  EXPECT_EQ(first[0].idle_ms, 0u);
  EXPECT_EQ(later[0].idle_ms, 4000u);
  EXPECT_EQ(later[0].since, 5000u);
  EXPECT_TRUE(same(first, later)) << "idleness and since are not what changed";

  auto grew = reports_of({here(1, 10 * kMiB)}, false, key, tracks, "Studio", {12000, t0 + seconds(7)});
  EXPECT_EQ(grew[0].sent, 90 * kMiB);
  EXPECT_EQ(grew[0].idle_ms, 0u);
  EXPECT_FALSE(same(later, grew));

  // The empty list erases the file's track, so the next call creates a new one stamped with its
  // own 14000.
  reports_of({}, false, key, tracks, "Studio", {13000, t0 + seconds(8)});
  auto back = reports_of({here(1, 10 * kMiB)}, false, key, tracks, "Studio", {14000, t0 + seconds(9)});
  EXPECT_EQ(back[0].since, 14000u) << "a file reported again after leaving the report starts with a fresh since";

  // The sealed name is what other devices open, under the file's public id.
  auto opened = cipher::Cipher(key).open_presence_name(platform::as_bytes(key_of(1)), back[0].name_sealed);
  EXPECT_EQ(opened, "take 1.mov");
}

// An upload as another device would report it, its name sealed under its own file id. Sealing with
// a key other than the one given to listed makes it unreadable there.
gateway::RemoteUpload remote(int n, const cipher::Key& key) {
  gateway::RemoteUpload u;
  u.file = key_of(n);
  u.parent = kRoot;
  auto sealed = cipher::Cipher(key).seal_presence_name(platform::as_bytes(u.file), "from afar " + std::to_string(n));
  u.name_sealed.assign(sealed->begin(), sealed->end());
  u.device = "other-mac";
  u.device_name = "Edit bay";
  u.size = 1000;
  u.sent = 250;
  u.mtime = 1700;
  u.live = true;
  return u;
}

struct Row {
  std::string drive;
  uint64_t file = 0, size = 0, sent = 0;
  uint8_t state = 0;
  uint64_t for_ms = 0;
  std::string device, path, line;
};

// The reply carries no field tags, so the reads must follow the order in which uploads_elsewhere
// writes. The check for leftover bytes catches a field written but not read here. A failed reply
// is recorded as a test failure and yields no rows.
std::vector<Row> rows_of(const wire::OpResult& reply) {
  std::vector<Row> out;
  EXPECT_TRUE(reply.ok()) << ServedDrive::error_of(reply);
  if (!reply.ok()) return out;
  wire::Body b(*reply);
  const uint32_t n = b.u32().value();
  for (uint32_t i = 0; i < n; ++i) {
    Row r;
    r.drive = std::string(b.str().value());
    r.file = b.u64().value();
    r.size = b.u64().value();
    r.sent = b.u64().value();
    r.state = b.u8().value();
    r.for_ms = b.u64().value();
    r.device = std::string(b.str().value());
    r.path = std::string(b.str().value());
    r.line = std::string(b.str().value());
    out.push_back(std::move(r));
  }
  EXPECT_EQ(b.left(), 0u);
  return out;
}

TEST(OthersUploads, TheReadableUploadsOfAnAnswerAreListedAndOperation60ShowsThem) {
  ServedDrive served;
  auto none = served.ask(60);
  ASSERT_TRUE(none.ok()) << ServedDrive::error_of(none);
  // With nothing listed, the reply is just the u32 count of 0.
  EXPECT_EQ(*none, (wire::Bytes{0, 0, 0, 0}));

  const cipher::Key key = drive_key(1);
  Tracks tracks;
  // The middle name is sealed with another key, so three uploads become two listings and an
  // unreadable count of 1.
  const std::vector<gateway::RemoteUpload> answer = {remote(1, key), remote(2, drive_key(9)), remote(3, key)};
  const int64_t now_ms = index::now_millis();
  {
    // uploads_elsewhere locks this same mutex, which is not recursive, so the block has to end
    // before that call.
    std::lock_guard<std::mutex> hold(*served.drive().index_lock);
    listed(served.ix(), key, "Studio", answer, 0, true, tracks, now_ms);
    // Repeating the answer must add no lines: the unreadable count is still 1 and the readable
    // uploads are already listed.
    listed(served.ix(), key, "Studio", answer, 0, true, tracks, now_ms);
  }
  EXPECT_EQ(served.log.count("Studio: UPLOADS PARTLY LISTED: 1 upload(s) in the control plane's answer could not be "
                             "read and are not shown here"),
            1u);
  EXPECT_EQ(served.log.count("Studio: from afar 1 is uploading from another device; it is listed here and cannot be "
                             "opened until it ships"),
            1u);

  const std::vector<Row> rows = rows_of(uploads_elsewhere(served.fleet(), now_ms));
  ASSERT_EQ(rows.size(), 2u);
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string name = i == 0 ? "from afar 1" : "from afar 3";
    EXPECT_EQ(rows[i].drive, "Studio");
    EXPECT_EQ(rows[i].size, 1000u);
    EXPECT_EQ(rows[i].sent, 250u);
    EXPECT_EQ(rows[i].state, 0);
    EXPECT_EQ(rows[i].for_ms, 0u);
    EXPECT_EQ(rows[i].device, "Edit bay");
    // The path comes from the index, so this also shows that the listing was placed under the
    // parent folder it named.
    EXPECT_EQ(rows[i].path, "/" + name);
    EXPECT_FALSE(rows[i].line.empty());
  }

  // The listing is a file no one here may open, whose read answers why.
  auto read = served.ask(1, testing::u64s({rows[0].file}));
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(wire::kind_of(read.error()), 0xF6);
  // The refusal repeats the line from the operation's row, so the list and a failed open tell the
  // user the same thing.
  EXPECT_EQ(wire::text_of(read.error()),
            "from afar 1: " + rows[0].line + ". It cannot be opened until the upload finishes; no part of it is served.");
}

// Both rounds share one Tracks, so the second finds no_uploads set and the file already in warned.
// The absent list makes listed return before it touches the index, even though reconcile is true.
TEST(OthersUploads, AnAnswerWithoutUploadsAndEachKeptOutFileAreLoggedOnce) {
  ServedDrive served;
  Tracks tracks;
  for (int round = 0; round < 2; ++round) {
    std::lock_guard<std::mutex> hold(*served.drive().index_lock);
    listed(served.ix(), drive_key(1), "Studio", std::nullopt, 0, true, tracks, 1000);
    kept_out({{key_of(4), "its folder is not published"}}, tracks, "Studio");
  }
  EXPECT_EQ(served.log.count("Studio: UPLOADS NOT LISTED: the control plane's answer carries no uploads, so files "
                             "other devices are still uploading do not show here until it does"),
            1u);
  EXPECT_EQ(served.log.count("Studio: UPLOAD NOT LISTED on other devices: the control plane kept " + key_of(4) +
                             " out (its folder is not published); a file that is not yet published in its folder is "
                             "listed on a later report"),
            1u);
}

}  // namespace
}  // namespace pelk::service::uploads
