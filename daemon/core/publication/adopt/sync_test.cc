// Convergence passes over a feed held in memory, on a real index file, with manifests sealed by
// another Mac: which pages are read and applied, where the cursor ends, and why a pass stops.
#include "daemon/core/publication/adopt/sync.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "daemon/core/index/change_stamp.h"
#include "daemon/core/publication/adopt/absent_objects.h"
#include "daemon/core/publication/adopt/cursor.h"
#include "daemon/core/publication/adopt/state.h"
#include "daemon/core/publication/adopt/walk.h"
#include "daemon/core/publication/adopt/walk_report.h"
#include "platform/crypto.h"
#include "testing/adopt_drive.h"
#include "testing/log_capture.h"
#include "testing/memory_feed.h"
#include "testing/still_clock.h"

namespace pelk::adopt {
namespace {

const std::string kOther = "0a1b2c3d-0000-4000-8000-00000000abcd";
const std::string kDocs = "d0c5d0c5d0c5d0c5d0c5d0c5d0c5d0c5";

// The public id of test file n.
std::string id(uint64_t n) {
  char text[33];
  std::snprintf(text, sizeof text, "%032llx", static_cast<unsigned long long>(n));
  return text;
}

cipher::Key drive_key() {
  cipher::Key k{};
  k.fill(1);
  return k;
}

class Pass : public testing::AdoptDrive {
 public:
  Identity identity{kPrefix, "11111111-2222-4333-8444-555555555555", cipher::Cipher(drive_key())};
  testing::MemoryFeed feed;
  testing::PublishedManifests store{cipher::Cipher(drive_key()), kPrefix};

  void SetUp() override {
    AdoptDrive::SetUp();
    run("UPDATE files SET public_id = '" + kDocs + "' WHERE id = 10; DELETE FROM manifest_dirty;");
  }

  // The cursor at incarnation 1, seq `seq`.
  void at(uint64_t seq) {
    run("INSERT INTO feed_cursor (only, cursor, incarnation, seq) VALUES (0, 'v1.1." + std::to_string(seq) +
        "', 1, " + std::to_string(seq) + ") ON CONFLICT(only) DO UPDATE SET cursor = excluded.cursor, "
        "incarnation = excluded.incarnation, seq = excluded.seq");
  }

  // Another Mac's first version of file n, a one-block file "f<n>.txt" in /Docs, published.
  Change published(uint64_t n, uint64_t seq, uint8_t fill = 7, const std::string& parent = kDocs) {
    manifest::CommittedRow r;
    r.public_id = id(n);
    r.version = 1;
    r.parent_public_id = parent;
    r.name = "f" + std::to_string(n) + ".txt";
    r.size = 4;
    r.mtime = 5000;
    r.packs = {"c/" + kOther + "/p/" + std::string(64, 'e')};
    r.blocks.push_back(manifest::CommittedBlock{0, 0, hash(fill), 4, 0, 0, 40});
    return Change{id(n), 1, false, store.publish(kOther, r), seq, seq, kOther};
  }

  AdoptResult<Synced> pass() { return sync(c, identity, feed, store.fetcher()); }

  // Whether file n is live here.
  bool has(uint64_t n) {
    return num("SELECT COUNT(*) FROM files WHERE public_id = '" + id(n) + "' AND displaced IS NULL") == 1;
  }
  // A head as a heads page lists it: no device.
  Change head(uint64_t n, uint64_t seq, const std::string& parent = kDocs) {
    Change h = published(n, seq, 7, parent);
    h.device.clear();
    return h;
  }
  static testing::MemoryFeed::HeadsAnswer heads(std::vector<Change> listed, std::string as_of,
                                                std::optional<std::string> next = std::nullopt) {
    return Heads{std::move(listed), std::move(as_of), std::move(next)};
  }
  // This Mac's own file n as row `row` in /Docs, published at `version`.
  void mine(int64_t row, uint64_t n, int64_t version) {
    run("INSERT INTO files (id, parent, name, size, mtime, public_id) VALUES (" + std::to_string(row) + ", 10, 'm" +
        std::to_string(n) + ".txt', 0, 1000, '" + id(n) + "')");
    if (version > 0) {
      run("INSERT INTO publication (public_id, version, kind, manifest_key, seq) VALUES ('" + id(n) + "', " +
          std::to_string(version) + ", 'live', '" + kPrefix + "c/" + identity.device + "/m/" + std::string(64, 'c') +
          "', " + std::to_string(version) + ")");
    }
    run("DELETE FROM manifest_dirty");
  }
  bool owed(int64_t row) { return num("SELECT COUNT(*) FROM manifest_dirty WHERE id = " + std::to_string(row)) == 1; }
  bool mountable() {
    auto ready = mount_ready(c);
    EXPECT_TRUE(ready.ok());
    return ready.ok() && *ready;
  }
  State now() {
    auto s = state(c);
    EXPECT_TRUE(s.ok());
    return s.ok() ? *s : State{};
  }
};

// One page, answered to every ask, on a cursor at `cursor` (incarnation 1).
struct PageCase {
  const char* name;
  uint64_t cursor;
  std::vector<uint64_t> seqs;  // the page's changes: the i-th creates file i + 1
  std::string page_cursor;
  std::vector<size_t> applied;  // places of the changes applied
  uint64_t cursor_after;
  std::optional<Halt::Gap> gap;
  size_t asks;
  std::string logged;  // a line the pass must log, if any
};
void PrintTo(const PageCase& k, std::ostream* out) { *out << k.name; }

class Pages : public Pass, public ::testing::WithParamInterface<PageCase> {};

TEST_P(Pages, AppliedUpToTheFirstHole) {
  const PageCase& k = GetParam();
  at(k.cursor);
  std::vector<Change> changes;
  for (size_t i = 0; i < k.seqs.size(); ++i) changes.push_back(published(i + 1, k.seqs[i]));
  feed.next_page = [&](const auto&) { return testing::MemoryFeed::page(changes, k.page_cursor); };

  testing::StderrCapture log;
  auto synced = pass();
  ASSERT_TRUE(synced.ok()) << synced.error().display();
  EXPECT_TRUE(synced->walks.empty());
  EXPECT_EQ(feed.asked.size(), k.asks);
  for (const auto& asked : feed.asked) EXPECT_EQ(asked, "v1.1." + std::to_string(k.cursor));
  for (size_t i = 0; i < k.seqs.size(); ++i) {
    const bool want = std::find(k.applied.begin(), k.applied.end(), i) != k.applied.end();
    EXPECT_EQ(has(i + 1), want) << "change " << i;
  }
  EXPECT_EQ(synced->applied.recorded, k.applied.size());
  EXPECT_EQ(now().cursor, "v1.1." + std::to_string(k.cursor_after));
  EXPECT_EQ(now().seq, k.cursor_after);
  if (k.gap) {
    ASSERT_TRUE(synced->halt && synced->halt->is<Halt::Gap>());
    EXPECT_EQ(synced->halt->as<Halt::Gap>()->cursor_seq, k.gap->cursor_seq);
    EXPECT_EQ(synced->halt->as<Halt::Gap>()->first_seq, k.gap->first_seq);
  } else {
    EXPECT_FALSE(synced->halt);
  }
  if (!k.logged.empty()) {
    EXPECT_EQ(log.count(k.logged), 1u) << log.text();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Feed, Pages,
    ::testing::Values(
        PageCase{"a hole after two", 10, {11, 12, 14}, "v1.1.14", {0, 1}, 12, std::nullopt, 1,
                 "pelkos-core: a feed page jumps from seq 12 to 14; applying only up to the gap, and the rest is "
                 "asked for again"},
        PageCase{"starting past the cursor", 10, {13}, "v1.1.13", {}, 10, Halt::Gap{10, 13}, 1, ""},
        PageCase{"two records at one seq", 10, {11, 11, 12}, "v1.1.12", {0, 2}, 12, std::nullopt, 1, ""},
        PageCase{"out of order", 10, {12, 11}, "v1.1.12", {0, 1}, 12, std::nullopt, 1, ""},
        PageCase{"repeats before a new one", 12, {11, 12, 13}, "v1.1.13", {2}, 13, std::nullopt, 1, ""},
        PageCase{"nothing new, asked again three times", 12, {11, 12}, "v1.1.12", {}, 12, std::nullopt, 4, ""},
        PageCase{"a cursor behind the one asked, asked again", 12, {}, "v1.1.9", {}, 12, std::nullopt, 4, ""},
        PageCase{"empty and last", 10, {}, "v1.1.10", {}, 10, std::nullopt, 1, ""}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(Pass, ADriveWithFilesAndNoCursorTakesTheFirstPagesIncarnation) {
  feed.pages.push_back(testing::MemoryFeed::page({published(0xA, 1)}, "v1.7.1"));
  auto synced = pass();
  ASSERT_TRUE(synced.ok()) << synced.error().display();
  EXPECT_TRUE(synced->walks.empty());
  EXPECT_EQ(feed.asked, (std::vector<std::optional<std::string>>{std::nullopt}));
  EXPECT_TRUE(has(0xA));
  EXPECT_EQ(now().cursor, "v1.7.1");
  EXPECT_EQ(now().incarnation, 7u);
}

// A feed pass that finds nothing new leaves the index as it was, so that every worker keeping its
// last answer while the index has not moved keeps it; a cursor not yet where the page stands is
// still written.
TEST_F(Pass, APassThatFindsNothingNewMovesTheIndexOnlyToWriteTheCursor) {
  struct Case {
    const char* what;
    std::optional<uint64_t> cursor;  // at incarnation 1; none: the drive never followed the feed
    std::vector<Change> changes;
    std::string page_cursor;
    bool moves;
    std::string cursor_after;
  };
  const std::vector<Change> applied_before = {published(0xA, 11), published(0xB, 12)};
  for (const Case& k : std::vector<Case>{
           {"an empty page at the cursor", 12, {}, "v1.1.12", false, "v1.1.12"},
           {"a page of changes applied before", 12, applied_before, "v1.1.12", false, "v1.1.12"},
           {"an empty page on a drive that never followed the feed", std::nullopt, {}, "v1.7.0", true, "v1.7.0"},
       }) {
    run("DELETE FROM feed_cursor");
    if (k.cursor) at(*k.cursor);
    feed.asked.clear();
    feed.pages.push_back(testing::MemoryFeed::page(k.changes, k.page_cursor));
    auto before = index::change_stamp(ix);
    ASSERT_TRUE(before.ok()) << k.what;
    auto synced = pass();
    ASSERT_TRUE(synced.ok()) << k.what << ": " << synced.error().display();
    auto after = index::change_stamp(ix);
    ASSERT_TRUE(after.ok()) << k.what;
    EXPECT_EQ(!(*after == *before), k.moves) << k.what;
    EXPECT_EQ(now().cursor, k.cursor_after) << k.what;
  }
}

TEST_F(Pass, ReadsAtMostAThousandPagesAndTheNextPassGoesOn) {
  at(10);
  // Every page holds the one tombstone after the cursor asked, and says more follow.
  feed.next_page = [](const std::optional<std::string>& cursor) {
    auto from = parse_cursor(cursor.value_or("v1.1.0"));
    const uint64_t seq = from.ok() ? from->seq + 1 : 0;
    return testing::MemoryFeed::page({Change{id(seq), 1, true, std::nullopt, seq, {}, kOther}},
                                     "v1.1." + std::to_string(seq), true);
  };
  auto first = pass();
  ASSERT_TRUE(first.ok()) << first.error().display();
  EXPECT_FALSE(first->halt);
  EXPECT_EQ(feed.asked.size(), kPagesPerPass);
  EXPECT_EQ(feed.asked.back(), "v1.1.1009");
  EXPECT_EQ(now().seq, 1010u);

  feed.asked.clear();
  feed.next_page = [](const auto&) { return testing::MemoryFeed::page({}, "v1.1.1010"); };
  ASSERT_TRUE(pass().ok());
  EXPECT_EQ(feed.asked, (std::vector<std::optional<std::string>>{"v1.1.1010"}));
}

TEST_F(Pass, ARefusedManifestHoldsTheFeedAtTheChangeBeforeIt) {
  at(10);
  Change bad{id(0xB), 1, false, kPrefix + std::string("c/") + kOther + "/m/" + std::string(64, 'a'), 12, 12, kOther};
  store.put(*bad.manifest_key, std::vector<uint8_t>(100, 7));
  const std::vector<Change> page = {published(0xA, 11), bad, published(0xC, 13)};
  feed.next_page = [&](const auto&) { return testing::MemoryFeed::page(page, "v1.1.13"); };

  auto synced = pass();
  ASSERT_TRUE(synced.ok()) << synced.error().display();
  ASSERT_TRUE(synced->halt && synced->halt->is<Halt::Refused>());
  EXPECT_EQ(synced->halt->as<Halt::Refused>()->change.public_id, id(0xB));
  EXPECT_EQ(synced->halt->as<Halt::Refused>()->change.seq, 12u);
  EXPECT_TRUE(has(0xA));
  EXPECT_FALSE(has(0xB));
  EXPECT_FALSE(has(0xC));
  EXPECT_EQ(now().cursor, "v1.1.11");

  feed.asked.clear();
  ASSERT_TRUE(pass().ok());
  EXPECT_EQ(feed.asked.front(), "v1.1.11");
}

TEST_F(Pass, AManifestNotFetchedRollsItsBatchBackWhole) {
  at(10);
  const std::string key = kPrefix + std::string("c/") + kOther + "/m/" + std::string(64, 'b');
  Change missing{id(0xB), 1, false, key, 12, 12, kOther};
  feed.pages.push_back(testing::MemoryFeed::page({published(0xA, 11), missing}, "v1.1.12"));

  auto synced = pass();
  ASSERT_TRUE(synced.ok()) << synced.error().display();
  ASSERT_TRUE(synced->halt && synced->halt->is<Halt::Fetch>());
  EXPECT_EQ(synced->halt->as<Halt::Fetch>()->text, "the manifest of " + id(0xB) + " v1: NoSuchKey: " + key);
  EXPECT_FALSE(has(0xA));
  EXPECT_EQ(now().cursor, "v1.1.10");
  EXPECT_EQ(synced->applied, Applied{});
}

TEST_F(Pass, DeferredChangesWhoseCauseClearedAreRetriedAfterAPage) {
  at(10);
  auto defer_row = [&](const Change& change, const std::string& reason) {
    run("INSERT INTO remote_ahead (public_id, version, kind, manifest_key, seq, first_seq, device, reason) VALUES ('" +
        change.public_id + "', 1, 'live', '" + *change.manifest_key + "', " + std::to_string(change.seq) + ", " +
        std::to_string(change.seq) + ", '" + kOther + "', '" + reason + "')");
  };
  // Waiting on local work that has since gone: ready. Waiting on work still owed: not fetched.
  const Change cleared = published(0x30, 4);
  defer_row(cleared, "pending");
  mine(31, 0x31, 0);
  Change busy = published(0x31, 5);
  defer_row(busy, "pending");
  run("INSERT INTO manifest_dirty (id) VALUES (31)");
  feed.pages.push_back(testing::MemoryFeed::page({}, "v1.1.10"));

  auto synced = pass();
  ASSERT_TRUE(synced.ok()) << synced.error().display();
  EXPECT_EQ(synced->applied.retried, 1u);
  EXPECT_TRUE(has(0x30));
  EXPECT_EQ(text("SELECT group_concat(public_id) FROM remote_ahead"), id(0x31));
  EXPECT_EQ(store.fetches(*busy.manifest_key), 0u);
  EXPECT_EQ(store.fetches(*cleared.manifest_key), 1u);
}

TEST_F(Pass, AFeedThatCannotBeReadHaltsThePass) {
  at(10);
  feed.pages.push_back(Err(testing::MemoryFeed::unreachable("connection refused")));
  auto synced = pass();
  ASSERT_TRUE(synced.ok()) << synced.error().display();
  ASSERT_TRUE(synced->halt && synced->halt->is<Halt::Feed>());
  EXPECT_EQ(synced->halt->as<Halt::Feed>()->fault, reach::Fault::Unreachable);
  EXPECT_EQ(synced->halt->as<Halt::Feed>()->message, "connection refused");
  EXPECT_EQ(now().cursor, "v1.1.10");
}

TEST_F(Pass, APageWithABadCursorIsThePassesError) {
  at(10);
  feed.pages.push_back(testing::MemoryFeed::page({}, "v2.1.5"));
  auto synced = pass();
  ASSERT_FALSE(synced.ok());
  EXPECT_EQ(synced.error().display(), "\"v2.1.5\" is not a feed cursor");
}

const std::string kEmptyReason = "this index is empty and has never converged, so it is built from the heads";
std::string gone_reason(const std::string& cursor) {
  return "the feed answered 410 to cursor " + cursor +
         ": it is from another incarnation, below the log floor, or past the drive's last seq";
}

TEST_F(Pass, AFreshMacIsBuiltFromTheHeadsAndIsMountableOnlyOnceTheWalkFinished) {
  run("DELETE FROM files WHERE id <> 0");
  const std::string root(32, '0');
  ASSERT_FALSE(mountable());

  // The second heads page cannot be read: the walk stays begun, cold, and the drive unmountable.
  feed.heads_pages.push_back(heads({head(1, 30, root)}, "v1.9.40", "p2"));
  feed.heads_pages.push_back(Err(testing::MemoryFeed::unreachable("connection reset")));
  auto first = pass();
  ASSERT_TRUE(first.ok()) << first.error().display();
  EXPECT_EQ(first->walks, std::vector<std::string>{kEmptyReason});
  ASSERT_TRUE(first->halt && first->halt->is<Halt::Feed>());
  EXPECT_TRUE(first->walking);
  EXPECT_TRUE(now().cold);
  EXPECT_FALSE(mountable());
  EXPECT_TRUE(feed.asked.empty());

  // Interrupted again: the index now holds a file, yet the walk that began on it empty stays cold.
  feed.heads_pages.push_back(heads({head(1, 30, root)}, "v1.9.40", "p2"));
  feed.heads_pages.push_back(Err(testing::MemoryFeed::unreachable("connection reset")));
  ASSERT_TRUE(pass().ok());
  ASSERT_TRUE(has(1));
  EXPECT_TRUE(now().cold);
  EXPECT_FALSE(mountable());

  // The next pass walks again from the first page, still cold, finishes, then follows the feed.
  feed.heads_asked.clear();
  feed.heads_pages.push_back(heads({head(1, 30, root)}, "v1.9.41", "p2"));
  feed.heads_pages.push_back(heads({head(2, 35, root)}, "v1.9.99"));
  feed.pages.push_back(testing::MemoryFeed::page({}, "v1.9.41"));
  auto second = pass();
  ASSERT_TRUE(second.ok()) << second.error().display();
  EXPECT_EQ(second->walks, std::vector<std::string>{kEmptyReason});
  EXPECT_FALSE(second->halt);
  EXPECT_FALSE(second->walking);
  EXPECT_EQ(feed.heads_asked, (std::vector<std::optional<std::string>>{std::nullopt, "p2"}));
  EXPECT_EQ(feed.asked, (std::vector<std::optional<std::string>>{"v1.9.41"}));
  EXPECT_TRUE(has(1));
  EXPECT_TRUE(has(2));
  EXPECT_TRUE(mountable());
  EXPECT_EQ(now().cursor, "v1.9.41");
  EXPECT_FALSE(now().cold);
  EXPECT_EQ(num("SELECT incarnation FROM walk_report"), 9);
  EXPECT_EQ(num("SELECT COUNT(*) FROM heads_seen"), 0);
}

TEST_F(Pass, AFeedRestoredBehindThisMacOwesAgainWhatTheAuthorityLost) {
  at(10);
  mine(20, 0x20, 5);
  mine(21, 0x21, 0);
  // An op sent before the restore, which the authority fenced: parked, so nothing publishes.
  run("INSERT INTO publication_pending (public_id, op_id, expected, kind, incarnation, manifest, packs, parked) "
      "VALUES ('" + id(0x21) + "', 'op-1', 0, 'live', 1, x'00', '', 1)");
  feed.pages.push_back(testing::MemoryFeed::page({}, "v1.2.3"));
  feed.heads_pages.push_back(heads({}, "v1.2.3"));
  feed.pages.push_back(testing::MemoryFeed::page({}, "v1.2.3"));

  testing::StderrCapture log;
  auto synced = pass();
  ASSERT_TRUE(synced.ok()) << synced.error().display();
  EXPECT_EQ(synced->walks,
            std::vector<std::string>{
                "the feed is at incarnation 2 and this index converged under 1: the authority was restored"});
  EXPECT_FALSE(synced->halt);
  EXPECT_EQ(num("SELECT version FROM publication WHERE public_id = '" + id(0x20) + "'"), 0);
  EXPECT_EQ(num("SELECT manifest_key IS NULL FROM publication WHERE public_id = '" + id(0x20) + "'"), 1);
  EXPECT_TRUE(owed(20));
  EXPECT_EQ(num("SELECT COUNT(*) FROM publication_pending"), 0);
  EXPECT_TRUE(owed(21));
  EXPECT_EQ(num("SELECT incarnation FROM publication_fence"), 2);
  EXPECT_EQ(num("SELECT incarnation FROM walk_report"), 2);
  EXPECT_EQ(now().cursor, "v1.2.3");
  EXPECT_EQ(feed.asked, (std::vector<std::optional<std::string>>{"v1.1.10", "v1.2.3"}));
  EXPECT_EQ(log.count("pelkos-core: resync at incarnation 2 done: 1 publication(s) the restored authority does not "
                      "hold are owed again at version 0, and 1 op(s) sent before the restore will go out again as "
                      "new ops"),
            1u)
      << log.text();
}

// A feed that answers 410 in the index's own incarnation: the walk resyncs nothing, but the walk
// report is still owed.
TEST_F(Pass, AWalkInTheIndexsOwnIncarnationResyncsNothing) {
  struct Case {
    std::optional<uint64_t> cursor;
    std::string reason;
  };
  for (const Case& k : {Case{10, gone_reason("v1.1.10")}, Case{std::nullopt, gone_reason("(start)")}}) {
    SCOPED_TRACE(k.reason);
    run("DELETE FROM feed_cursor; DELETE FROM walk_report; DELETE FROM publication; DELETE FROM files WHERE id > 10");
    if (k.cursor) at(*k.cursor);
    mine(20, 0x20, 5);
    run("INSERT INTO publication_fence (only, incarnation) VALUES (0, 1) ON CONFLICT(only) DO NOTHING");
    feed.pages.push_back(testing::MemoryFeed::gone());
    feed.heads_pages.push_back(heads({head(0x20, 11)}, "v1.1.12"));
    feed.pages.push_back(testing::MemoryFeed::page({}, "v1.1.12"));

    testing::StderrCapture log;
    auto synced = pass();
    ASSERT_TRUE(synced.ok()) << synced.error().display();
    EXPECT_EQ(synced->walks, std::vector<std::string>{k.reason});
    EXPECT_EQ(log.count("resync at incarnation"), 0u);
    EXPECT_FALSE(owed(20));
    EXPECT_EQ(num("SELECT incarnation FROM walk_report"), 1);
    EXPECT_EQ(now().cursor, "v1.1.12");
  }
}

TEST_F(Pass, AWalkAsOfBeforeTheCursorInItsIncarnationIsTakenForARestore) {
  run("INSERT INTO feed_cursor (only, cursor, incarnation, seq) VALUES (0, 'v1.3.150', 3, 150)");
  mine(20, 0x20, 5);
  ASSERT_TRUE(begin_walk(c, "v1.3.100").ok());
  EXPECT_EQ(now().incarnation, 0u);
  EXPECT_TRUE(now().walking);
  EXPECT_FALSE(now().cold);

  testing::StderrCapture log;
  ASSERT_TRUE(finish_walk(c).ok());
  EXPECT_EQ(log.count("pelkos-core: resync at incarnation 3 done: 1 publication(s)"), 1u) << log.text();
  EXPECT_EQ(num("SELECT version FROM publication WHERE public_id = '" + id(0x20) + "'"), 0);
  EXPECT_TRUE(owed(20));
  EXPECT_EQ(now().cursor, "v1.3.100");
  EXPECT_FALSE(now().walking);
}

// A fresh Mac whose drive holds heads it must refuse among good ones: each refused head is said
// with its reason and passed over, and the walk finishes with the others, so the drive is
// mountable. Without that, every pass met the same head and the drive was never offered.
TEST_F(Pass, AFreshMacPassesOverTheHeadsItRefusesAndIsBuiltFromTheOthers) {
  run("DELETE FROM files WHERE id <> 0");
  const std::string root(32, '0');
  // A key outside the committed names (the publisher's workspace copy), and bytes that hash to
  // their committed name but do not open under this drive's key.
  const std::vector<uint8_t> junk(100, 7);
  const std::string junk_name = platform::to_hex(platform::sha256(junk));
  Change workspace{id(0xB), 2, false, std::string(kPrefix) + "w/" + kOther + "/m/" + junk_name, 31, 31, ""};
  Change sealed_elsewhere{id(0xD), 1, false, std::string(kPrefix) + "c/" + kOther + "/m/" + junk_name, 33, 33, ""};
  store.put(*workspace.manifest_key, junk);
  store.put(*sealed_elsewhere.manifest_key, junk);
  feed.heads_pages.push_back(heads({head(1, 30, root), workspace, head(3, 32, root)}, "v1.9.40", "p2"));
  feed.heads_pages.push_back(heads({sealed_elsewhere, head(5, 34, root)}, "v1.9.40"));
  feed.pages.push_back(testing::MemoryFeed::page({}, "v1.9.40"));

  testing::StderrCapture log;
  auto synced = pass();
  ASSERT_TRUE(synced.ok()) << synced.error().display();
  EXPECT_EQ(synced->walks, std::vector<std::string>{kEmptyReason});
  EXPECT_FALSE(synced->halt);
  EXPECT_FALSE(synced->walking);
  EXPECT_TRUE(mountable());
  EXPECT_EQ(now().cursor, "v1.9.40");
  for (uint64_t n : {1, 3, 5}) EXPECT_TRUE(has(n)) << n;
  EXPECT_FALSE(has(0xB));
  EXPECT_FALSE(has(0xD));

  const std::vector<Refused> refused = {
      {id(0xB), "key \"" + *workspace.manifest_key + "\" is not d/<drive>/c/<device>/m/<sha256> on this drive", 2, 31},
      {id(0xD), "it does not open as this file at this version on this drive (key or AAD)", 1, 33},
  };
  EXPECT_EQ(synced->applied.refused_heads, refused);
  EXPECT_FALSE(synced->applied.refused);
  for (const Refused& r : refused) EXPECT_EQ(log.count(refused_head_line(r)), 1u) << log.text();
  EXPECT_EQ(refused_head_line(refused[1]),
            "pelkos-core: the head of " + id(0xD) + " at version 1 (feed seq 33) is REFUSED: it does not open as this "
            "file at this version on this drive (key or AAD). The walk goes on without it: the drive is built from its "
            "other heads, and this file is taken in once a version of it verifies");
}

// Two heads naming one key: the key holds the first file's manifest, which the second's head names
// too (pointed at, or copied from another head). The first file is applied with it, whichever
// fetch finished last, and the second is refused with the line that says whose manifest its key
// holds. Before, the two verdicts raced for the key: the good head was refused with the other's
// reason, or the other head was handed the first file's manifest.
TEST_F(Pass, AHeadNamingAnotherFilesManifestIsRefusedAndThatFileIsApplied) {
  run("DELETE FROM files WHERE id <> 0");
  const std::string root(32, '0');
  const Change good = head(1, 30, root);
  const Change pointed{id(2), 1, false, good.manifest_key, 31, 31, ""};
  feed.heads_pages.push_back(heads({good, pointed, head(3, 32, root)}, "v1.9.40"));
  feed.pages.push_back(testing::MemoryFeed::page({}, "v1.9.40"));

  testing::StderrCapture log;
  auto synced = pass();
  ASSERT_TRUE(synced.ok()) << synced.error().display();
  EXPECT_FALSE(synced->halt);
  EXPECT_TRUE(mountable());
  EXPECT_TRUE(has(1));
  EXPECT_FALSE(has(2));
  EXPECT_TRUE(has(3));
  const std::vector<Refused> refused = {
      {id(2),
       "key \"" + *good.manifest_key + "\" holds the manifest of " + id(1) + " v1, not of this file at this version", 1,
       31}};
  EXPECT_EQ(synced->applied.refused_heads, refused);
  EXPECT_EQ(log.count(refused_head_line(refused[0])), 1u) << log.text();
  EXPECT_EQ(log.count(" is REFUSED: "), 1u) << log.text();
}

// A fresh Mac whose walk meets a head naming a key the store answers for with something other than
// the manifest, pass after pass, the clock moved between passes: only an absence seen again once
// the bound has passed refuses the head, and the drive is then built from the other heads; an
// object that turns up is applied, and a failure that says nothing about the object (a failing
// server) neither starts the wait nor ends it, so the walk keeps asking.
struct AbsentStep {
  int64_t at_s;                         // seconds after the first pass
  std::optional<FetchFailure> answer;   // the store's answer for the key; none: the manifest
};
struct AbsentCase {
  const char* name;
  std::vector<AbsentStep> steps;
  std::optional<int64_t> refused_after_s;  // the wait the refusal names, if the head is refused
  bool applied;
};
void PrintTo(const AbsentCase& k, std::ostream* out) { *out << k.name; }

const FetchFailure kNoSuchKey{"GET: HTTP 404 NoSuchKey", true};
const FetchFailure kSlowDown{"GET: HTTP 503 SlowDown", false};

class AbsentHeads : public Pass, public ::testing::WithParamInterface<AbsentCase> {};

TEST_P(AbsentHeads, AHeadIsRefusedOnlyOnceItsObjectHasStayedAbsentPastTheBound) {
  const AbsentCase& k = GetParam();
  run("DELETE FROM files WHERE id <> 0");
  const std::string root(32, '0');
  const Change dangling = head(2, 31, root);
  const std::vector<Change> listed = {head(1, 30, root), dangling, head(3, 32, root)};
  feed.next_page = [](const auto&) { return testing::MemoryFeed::page({}, "v1.9.40"); };
  testing::StillClock clock;
  AbsentObjects absent(clock.quiet_reader());
  const Fetcher fetcher = absent.watching(store.fetcher());
  const int64_t start = clock.now.load();

  testing::StderrCapture log;
  for (size_t i = 0; i < k.steps.size(); ++i) {
    const AbsentStep& step = k.steps[i];
    clock.now = start + step.at_s * 1'000'000'000;
    store.answer(*dangling.manifest_key, step.answer);
    feed.heads_pages.push_back(heads(listed, "v1.9.40"));
    auto synced = sync(c, identity, feed, fetcher);
    ASSERT_TRUE(synced.ok()) << synced.error().display();
    if (i + 1 < k.steps.size()) {
      ASSERT_TRUE(synced->halt && synced->halt->is<Halt::Fetch>()) << "pass " << i;
      EXPECT_FALSE(mountable()) << "pass " << i;
      continue;
    }
    const bool served = k.applied || k.refused_after_s;
    EXPECT_EQ(!synced->halt, served);
    if (!served) {
      EXPECT_TRUE(synced->halt && synced->halt->is<Halt::Fetch>());
    }
    EXPECT_EQ(mountable(), served);
    std::vector<Refused> refused;
    if (k.refused_after_s) {
      refused.push_back({id(2),
                         "the store holds no object under its key \"" + *dangling.manifest_key +
                             "\", though the gateway lists it: it still answered so " +
                             std::to_string(*k.refused_after_s) + "s after it first did",
                         1, 31});
    }
    EXPECT_EQ(synced->applied.refused_heads, refused);
    for (const Refused& r : refused) EXPECT_EQ(log.count(refused_head_line(r)), 1u) << log.text();
  }
  EXPECT_EQ(has(2), k.applied);
  for (uint64_t n : {1, 3}) EXPECT_EQ(has(n), k.applied || k.refused_after_s.has_value()) << n;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AbsentHeads,
    ::testing::Values(
        AbsentCase{"absent_again_at_the_bound", {{0, kNoSuchKey}, {15, kNoSuchKey}}, 15, false},
        AbsentCase{"absent_again_past_the_bound", {{0, kNoSuchKey}, {3, kNoSuchKey}, {40, kNoSuchKey}}, 40, false},
        AbsentCase{"absent_again_within_the_bound", {{0, kNoSuchKey}, {14, kNoSuchKey}}, std::nullopt, false},
        AbsentCase{"absent_once_then_found", {{0, kNoSuchKey}, {15, std::nullopt}}, std::nullopt, true},
        AbsentCase{"a_failing_server_is_asked_for_ever",
                   {{0, kSlowDown}, {15, kSlowDown}, {600, kSlowDown}}, std::nullopt, false},
        AbsentCase{"a_failing_server_between_absences_keeps_the_wait",
                   {{0, kNoSuchKey}, {10, kSlowDown}, {16, kNoSuchKey}}, 16, false},
        AbsentCase{"a_failing_server_starts_no_wait", {{0, kSlowDown}, {15, kNoSuchKey}, {29, kNoSuchKey}},
                   std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A head refused in a walk after a restore is still one the authority holds: this Mac's own
// publication of that file is not taken for lost and published again as new.
TEST_F(Pass, AHeadRefusedInARestoreWalkIsNotOwedAgain) {
  at(10);
  mine(20, 0xB, 5);
  Change bad{id(0xB), 6, false, std::string(kPrefix) + "c/" + kOther + "/m/" + std::string(64, 'a'), 12, 12, ""};
  store.put(*bad.manifest_key, std::vector<uint8_t>(100, 7));
  feed.pages.push_back(testing::MemoryFeed::page({}, "v1.2.12"));
  feed.heads_pages.push_back(heads({head(0xA, 11), bad}, "v1.2.12"));
  feed.pages.push_back(testing::MemoryFeed::page({}, "v1.2.12"));

  auto synced = pass();
  ASSERT_TRUE(synced.ok()) << synced.error().display();
  EXPECT_FALSE(synced->halt);
  ASSERT_EQ(synced->applied.refused_heads.size(), 1u);
  EXPECT_EQ(synced->applied.refused_heads[0].public_id, id(0xB));
  EXPECT_TRUE(has(0xA));
  EXPECT_EQ(num("SELECT version FROM publication WHERE public_id = '" + id(0xB) + "'"), 5);
  EXPECT_FALSE(owed(20));
  EXPECT_EQ(now().cursor, "v1.2.12");
  EXPECT_FALSE(now().walking);
}

TEST_F(Pass, TheWalkReportIsDueOnlyOnceEverythingOfThisMacIsPublished) {
  mine(20, 0x20, 5);
  run("INSERT INTO walk_report (only, incarnation) VALUES (0, 4)");
  auto due = [&]() -> std::optional<uint64_t> {
    auto d = walk_report_due(ix);
    EXPECT_TRUE(d.ok()) << d.error().display();
    return d.ok() ? *d : std::nullopt;
  };
  ASSERT_EQ(due(), 4u);

  struct Unclean {
    const char* what;
    std::string make;
  };
  const std::string pid = "'" + id(0x20) + "'";
  for (const Unclean& k : {
           Unclean{"a walk runs", "INSERT INTO feed_cursor (only, walking, walk_as_of) VALUES (0, 1, 'v1.4.1')"},
           Unclean{"an op in flight",
                   "INSERT INTO publication_pending (public_id, op_id, expected, kind, incarnation, manifest, packs) "
                   "VALUES (" + pid + ", 'op', 5, 'live', 4, x'00', '')"},
           Unclean{"an owed manifest", "INSERT INTO manifest_dirty (id) VALUES (20)"},
           Unclean{"bytes not uploaded", "UPDATE files SET owed_bytes = 4 WHERE id = 20"},
           Unclean{"a lost race", "UPDATE publication SET conflict = 6 WHERE public_id = " + pid},
           Unclean{"an op that lost",
                   "INSERT INTO publication_lost (public_id, op_id, expected, kind, incarnation, manifest, packs, "
                   "winner) VALUES (" + pid + ", 'op', 5, 'live', 4, x'00', '', 6)"},
           Unclean{"a deletion not yet sent", "INSERT INTO publication (public_id, version, kind) VALUES ('" +
                                                  id(0x99) + "', 3, 'live')"},
       }) {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(c.begin().ok());
    run(k.make);
    EXPECT_EQ(due(), std::nullopt);
    c.rollback();
    EXPECT_EQ(due(), 4u);
  }

  // Reporting an older incarnation leaves the owed one in place.
  ASSERT_TRUE(walk_reported(c, 3).ok());
  EXPECT_EQ(due(), 4u);
  ASSERT_TRUE(walk_reported(c, 4).ok());
  EXPECT_EQ(due(), std::nullopt);
}

}  // namespace
}  // namespace pelk::adopt
