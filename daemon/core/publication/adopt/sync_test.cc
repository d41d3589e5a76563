// Convergence passes over a feed held in memory, on a real index file, with manifests sealed by
// another Mac: which pages are read and applied, where the cursor ends, and why a pass stops.
#include "daemon/core/publication/adopt/sync.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "daemon/core/publication/adopt/cursor.h"
#include "daemon/core/publication/adopt/state.h"
#include "daemon/core/publication/adopt/walk.h"
#include "testing/adopt_drive.h"
#include "testing/log_capture.h"
#include "testing/memory_feed.h"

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
  Change published(uint64_t n, uint64_t seq, uint8_t fill = 7) {
    manifest::CommittedRow r;
    r.public_id = id(n);
    r.version = 1;
    r.parent_public_id = kDocs;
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
  Change missing{id(0xB), 1, false, kPrefix + std::string("c/") + kOther + "/m/" + std::string(64, 'b'), 12, 12, kOther};
  feed.pages.push_back(testing::MemoryFeed::page({published(0xA, 11), missing}, "v1.1.12"));

  auto synced = pass();
  ASSERT_TRUE(synced.ok()) << synced.error().display();
  ASSERT_TRUE(synced->halt && synced->halt->is<Halt::Fetch>());
  EXPECT_EQ(synced->halt->as<Halt::Fetch>()->text, "the manifest of " + id(0xB) + " v1: NoSuchKey: " + *missing.manifest_key);
  EXPECT_FALSE(has(0xA));
  EXPECT_EQ(now().cursor, "v1.1.10");
  EXPECT_EQ(synced->applied, Applied{});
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

}  // namespace
}  // namespace pelk::adopt
