#include <gtest/gtest.h>

#include "daemon/core/index/blocks/blocks_test_support.h"
#include "daemon/core/index/schema.h"

namespace pelk::index::test {
namespace {

TEST(PinStates, FromSizeLocalBytesPinAndFailure) {
  using P = PinState;
  const std::optional<std::string> none, failed = std::string("disk full");
  struct Case {
    int64_t size, local;
    bool pinned;
    std::optional<std::string> failure;
    PinState want;
  } cases[] = {
      {0, 0, false, none, {P::OnlineOnly{}}},
      {10, 0, false, none, {P::OnlineOnly{}}},
      {10, 4, false, none, {P::Partial{4}}},
      {10, 10, false, none, {P::OnThisMac{}}},
      {0, 0, true, none, {P::Downloading{0}}},  // an empty file is never fully here
      {10, 4, true, none, {P::Downloading{4}}},
      {10, 10, true, failed, {P::KeptOffline{}}},
      {10, 4, true, failed, {P::Failed{"disk full", 4}}},
      {0, 0, true, failed, {P::Failed{"disk full", 0}}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(pin_state_of(k.size, k.local, k.pinned, k.failure), k.want)
        << k.size << " " << k.local << " " << k.pinned << " " << k.failure.has_value();
  }
}

TEST(ResidencyStrips, BucketsScaleAndAnyResidentByteShows) {
  Strip quarter = residency_strip(256, {{0, 64}});
  for (size_t i = 0; i < kStripBuckets; ++i) EXPECT_EQ(quarter[i], i < 32 ? 255 : 0) << i;
  Strip tiny = residency_strip(1048576, {{0, 10}});
  EXPECT_EQ(tiny[0], 1);  // never rounded down to nothing
  for (size_t i = 1; i < kStripBuckets; ++i) EXPECT_EQ(tiny[i], 0) << i;
  Strip last = residency_strip(1000, {{999, 1}});
  EXPECT_GE(last[127], 1);
  Strip huge = residency_strip(UINT64_MAX, {{UINT64_MAX - 10, 10}});  // no overflow at the limit
  EXPECT_GE(huge[127], 1);
  Strip empty = residency_strip(0, {});
  EXPECT_EQ(empty, Strip{});
}

struct Pins : ::testing::Test {
  Drive d;
  Index ix = d.open();
  void dir(int64_t id, int64_t parent) {
    exec(ix.conn(), "INSERT INTO files (id, parent, name, dir, size) VALUES (" + std::to_string(id) + ", " +
                        std::to_string(parent) + ", 'd" + std::to_string(id) + "', 1, 0)");
  }
};

TEST_F(Pins, PinningWritesOnlyAChangeButAlwaysClearsTheFailure) {
  auto& c = ix.conn();
  file(c, 1, 10);
  ASSERT_TRUE(ix.set_pinned(1, true).ok());
  ASSERT_TRUE(ix.set_pin_failure(1, "no network", 7).ok());
  int64_t version = int_of(c, "SELECT v FROM map_version");
  ASSERT_TRUE(ix.set_pinned(1, true).ok());
  EXPECT_EQ(int_of(c, "SELECT v FROM map_version"), version);
  EXPECT_EQ(int_of(c, "SELECT count(*) FROM pin_failures"), 0);
}

TEST_F(Pins, RootsAreThePinnedRowsWithNoPinnedAncestor) {
  dir(1, 0);
  dir(2, 1);
  dir(3, 2);
  file(ix.conn(), 4, 0, 3);
  file(ix.conn(), 5, 0, 0);
  for (int64_t id : {1, 3, 4, 5}) ASSERT_TRUE(ix.set_pinned(id, true).ok());
  EXPECT_EQ(*ix.pin_roots(), (std::vector<PinnedItem>{{1, true}, {5, false}}));
  EXPECT_EQ(ix.pinned_items()->size(), 4u);
}

// Transfers: live files still owing bytes or pinned and short, each once, sorted by path as bytes;
// every entry carries its pin state.
TEST_F(Pins, TransfersListOwedAndShortPinnedFilesOnceByPath) {
  auto& c = ix.conn();
  dir(10, 0);
  exec(c, "UPDATE files SET name = 'a' WHERE id = 10");
  object(c, 1, 10, true, 0, 1);   // dirty: every file mapping it owes it
  object(c, 2, 10, true, 0);      // here and backed
  object(c, 3, 10, false, 0);     // not here
  struct Row {
    int64_t id, parent;
    const char* name;
    uint64_t size;
    uint32_t hash;
    bool pinned;
  } rows[] = {
      {1, 0, "zz", 10, 1, true},       // owed and pinned, already here: listed once
      {2, 10, "c.txt", 10, 3, true},   // pinned and missing its bytes
      {3, 0, "a.b", 10, 1, false},     // owed
      {4, 0, "z", 10, 3, true},        // pinned and short, a failure recorded
      {5, 0, "\xC3\xA9", 10, 1, false},  // owed; its first byte sorts after every ASCII name
      {6, 0, "here", 10, 2, true},     // pinned and every byte here: nothing to move
      {7, 0, "online", 10, 3, false},  // neither
      {8, 0, "gone", 10, 1, false},    // owed but displaced below
  };
  for (const Row& r : rows) {
    file(c, r.id, r.size, r.parent, r.name);
    block(c, r.id, 0, 0, r.hash);
    if (r.pinned) {
      ASSERT_TRUE(ix.set_pinned(r.id, true).ok());
    }
  }
  exec(c, "UPDATE files SET displaced = 1 WHERE id = 8");
  ASSERT_TRUE(ix.set_pin_failure(4, "disk full", 0).ok());
  ASSERT_TRUE(ix.set_pinned(10, true).ok());  // a pinned folder is no transfer

  auto listed = ix.transfers();
  ASSERT_TRUE(listed.ok()) << listed.error().display();
  std::vector<std::string> paths;
  for (const FileEntry& e : *listed) paths.push_back(e.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/a.b", "/a/c.txt", "/z", "/zz", "/\xC3\xA9"}));
  using P = PinState;
  std::vector<PinState> states;
  for (const FileEntry& e : *listed) states.push_back(e.pin_state());
  EXPECT_EQ(states, (std::vector<PinState>{{P::OnThisMac{}}, {P::Downloading{0}}, {P::Failed{"disk full", 0}},
                                           {P::KeptOffline{}}, {P::OnThisMac{}}}));
}

// The listing reads the owed files through their partial index, which follows every save,
// upload and delete, and which an index made without it gains when it is opened.
TEST_F(Pins, TransfersFollowSavesUploadsDeletesAndTheMigrationThroughTheirIndex) {
  auto paths = [](Index& on) {
    std::vector<std::string> out;
    auto listed = on.transfers();
    EXPECT_TRUE(listed.ok()) << listed.error().display();
    if (listed.ok()) {
      for (const FileEntry& e : *listed) out.push_back(e.path);
    }
    return out;
  };
  auto plan = [](sql::Conn& c) {
    std::string details;
    auto s = c.prepare("EXPLAIN QUERY PLAN SELECT id FROM files WHERE " + std::string(kTransfersWhere) + " ORDER BY id");
    EXPECT_TRUE(s.ok());
    while (s.ok() && s->step().value_or(false)) details += s->text(3) + ";";
    return details;
  };
  for (uint32_t n : {50u, 51u, 52u}) {
    auto saved = ix.install_map({Install::Path{"/f" + std::to_string(n)}}, 10, {chunk::Block{h(n), 0, 10}});
    ASSERT_TRUE(saved.ok()) << saved.error().display();
  }
  EXPECT_NE(plan(ix.conn()).find("files_transfers"), std::string::npos) << plan(ix.conn());
  EXPECT_EQ(paths(ix), (std::vector<std::string>{"/f50", "/f51", "/f52"}));  // saved: owed

  exec(ix.conn(), "UPDATE objects SET dirty_seq = NULL WHERE hash = " + hx(50));  // uploaded
  exec(ix.conn(), "UPDATE files SET displaced = 1 WHERE name = 'f51'");           // deleted
  EXPECT_EQ(paths(ix), (std::vector<std::string>{"/f52"}));

  // An index of an older build, without the listing's index, owing one more file.
  {
    sql::Conn raw = d.raw();
    exec(raw, "DROP INDEX files_transfers");
  }
  auto more = ix.install_map({Install::Path{"/f53"}}, 10, {chunk::Block{h(53), 0, 10}});
  ASSERT_TRUE(more.ok()) << more.error().display();
  Index reopened = d.open();
  EXPECT_EQ(int_of(reopened.conn(), "SELECT COUNT(*) FROM sqlite_master WHERE name = 'files_transfers'"), 1);
  EXPECT_NE(plan(reopened.conn()).find("files_transfers"), std::string::npos) << plan(reopened.conn());
  EXPECT_EQ(paths(reopened), (std::vector<std::string>{"/f52", "/f53"}));
}

TEST_F(Pins, FilesHerePagesKeepEqualByteCountsInOrder) {
  auto& c = ix.conn();
  for (uint32_t n = 1; n <= 4; ++n) object(c, n, 100, true, 0);
  for (int64_t id = 1; id <= 4; ++id) {
    file(c, id, 100);
    block(c, id, 0, 0, static_cast<uint32_t>(id == 4 ? 1 : id));
  }
  exec(c, "UPDATE objects SET len = 50 WHERE hash = " + hx(3));  // file 3 holds less, and is short
  std::vector<int64_t> order;
  std::optional<HereCursor> at;
  int pages = 0;
  while (true) {
    auto page = ix.files_here(at, 2, 500000);
    ASSERT_TRUE(page.ok()) << page.error().display();
    EXPECT_EQ(page->count, 4u);
    EXPECT_EQ(page->bytes, 350u);
    for (const HereFile& f : page->files) order.push_back(f.id);
    ++pages;
    if (!page->next) break;
    at = page->next;
  }
  EXPECT_EQ(order, (std::vector<int64_t>{4, 2, 1, 3}));
  EXPECT_EQ(pages, 2);
}

TEST_F(Pins, FilesHereEndsAPageAtTheBlockBudgetButListsABigFileFirst) {
  auto& c = ix.conn();
  for (uint32_t n = 1; n <= 6; ++n) object(c, n, 10, n != 6, 0);
  file(c, 1, 60, 0, "big");  // five resident blocks and one missing
  for (uint32_t i = 0; i < 6; ++i) block(c, 1, i, i * 10, i + 1);
  file(c, 2, 20, 0, "small");
  block(c, 2, 0, 0, 1);
  block(c, 2, 1, 10, 6);
  auto first = ix.files_here(std::nullopt, 10, 4);
  ASSERT_TRUE(first.ok());
  ASSERT_EQ(first->files.size(), 1u);
  EXPECT_EQ(first->files[0].path, "/big");
  ASSERT_TRUE(first->files[0].strip.has_value());
  ASSERT_TRUE(first->next.has_value());
  auto second = ix.files_here(first->next, 10, 4);
  ASSERT_EQ(second->files.size(), 1u);
  EXPECT_EQ(second->files[0].id, 2);
  EXPECT_FALSE(second->next.has_value());
}

}  // namespace
}  // namespace pelk::index::test
