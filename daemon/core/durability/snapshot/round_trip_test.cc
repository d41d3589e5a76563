// Taking and restoring together: generations published by real takes come back through a real
// restore, and the index a restore installed keeps publishing on top of the history it came from,
// also when the restore had to pass over newer generations whose bodies were gone.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "daemon/core/durability/snapshot/confirm.h"
#include "daemon/core/durability/snapshot/head.h"
#include "daemon/core/durability/snapshot/restore.h"
#include "daemon/core/durability/snapshot/take.h"
#include "daemon/core/index/sql/sql.h"
#include "testing/memory_store.h"
#include "testing/snapshot_drive.h"
#include "testing/temp_dir.h"

namespace pelk::snapshot {
namespace {

using testing::kSnapshotPrefix;
using testing::MemoryStore;
using testing::SnapshotDrive;

constexpr uint64_t kNow = 1'765'000'000;

std::vector<Generation> head_of(Store& store, const cipher::Cipher& cipher) {
  auto h = read_head(store, kSnapshotPrefix, cipher);
  if (!h || !std::holds_alternative<Present>(*h)) return {};
  return std::get<Present>(*h).generations;
}

int64_t folders_in(const std::string& index_path) {
  auto c = sql::Conn::open(index_path, SQLITE_OPEN_READONLY);
  EXPECT_TRUE(c);
  auto n = c->query_int("SELECT COUNT(*) FROM files WHERE dir = 1 AND id <> 0");
  return n && *n ? **n : -1;
}

class RoundTrip : public ::testing::Test {
 protected:
  void add_folder(int64_t id) {
    sql::Conn c = drive_.conn();
    ASSERT_TRUE(c.run("INSERT INTO files (id, parent, name, dir, size, pinned, mtime) VALUES (?1, 0, ?2, 1, 0, 0, 0)",
                      id, "folder " + std::to_string(id)));
  }
  SnapshotResult<Taken> take_of(const std::string& index_path, uint64_t at) {
    return take(index_path, drive_.cipher(), store_, kSnapshotPrefix, at, testing::roomy_take());
  }

  SnapshotDrive drive_;
  MemoryStore store_;
  testing::TempDir elsewhere_{"round-trip"};
};

TEST_F(RoundTrip, ARestoreThatPassedOverALostNewestGenerationPublishesOnTopOfIt) {
  for (int64_t g = 1; g <= 3; ++g) {
    add_folder(g);
    auto t = take_of(drive_.index_path(), kNow + static_cast<uint64_t>(g));
    ASSERT_TRUE(t) << t.error().text();
    ASSERT_EQ(t->generation, static_cast<uint64_t>(g));
  }
  std::vector<Generation> before = head_of(store_, drive_.cipher());
  ASSERT_EQ(before.size(), 3u);
  // The newest body is lost: a restore elsewhere can only install generation 2.
  ASSERT_TRUE(store_.remove(drive_.body_key(before[2])));

  const std::string root = elsewhere_.join("root");
  auto restored = restore(store_, kSnapshotPrefix, drive_.cipher(), root);
  ASSERT_TRUE(restored) << restored.error().text();
  EXPECT_EQ(restored->generation, 2u);
  const std::string index_path = root + "/index.sqlite";
  EXPECT_EQ(folders_in(index_path), 2);

  // The restored index is not a stale fork of the history it was restored from: its first take
  // publishes 4 on top of 3, and confirming it and taking again carry on from there.
  auto next = take_of(index_path, kNow + 10);
  ASSERT_TRUE(next) << next.error().text();
  EXPECT_EQ(next->generation, 4u);
  std::vector<Generation> after = head_of(store_, drive_.cipher());
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[3].parent, before[2].digest);
  auto confirmed = confirm(index_path, drive_.cipher(), store_, kSnapshotPrefix);
  ASSERT_TRUE(confirmed) << confirmed.error().text();
  EXPECT_EQ(*confirmed, std::optional<uint64_t>(4));
  auto again = take_of(index_path, kNow + 20);
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(again->generation, 5u);

  // The index the lost body came from now descends from a generation HEAD no longer ends at.
  auto old = take_of(drive_.index_path(), kNow + 30);
  ASSERT_FALSE(old);
  EXPECT_EQ(old.error().kind(), SnapshotError::Kind::StaleFork) << old.error().text();
}

TEST_F(RoundTrip, AnIndexRestoredFromTheNewestGenerationJustCarriesOn) {
  add_folder(1);
  ASSERT_TRUE(take_of(drive_.index_path(), kNow));
  add_folder(2);
  ASSERT_TRUE(take_of(drive_.index_path(), kNow + 1));

  const std::string root = elsewhere_.join("root");
  auto restored = restore(store_, kSnapshotPrefix, drive_.cipher(), root);
  ASSERT_TRUE(restored) << restored.error().text();
  EXPECT_EQ(restored->generation, 2u);
  const std::string index_path = root + "/index.sqlite";
  EXPECT_EQ(folders_in(index_path), 2);
  auto confirmed = confirm(index_path, drive_.cipher(), store_, kSnapshotPrefix);
  ASSERT_TRUE(confirmed) << confirmed.error().text();
  EXPECT_EQ(*confirmed, std::optional<uint64_t>(2));
  auto next = take_of(index_path, kNow + 2);
  ASSERT_TRUE(next) << next.error().text();
  EXPECT_EQ(next->generation, 3u);
  EXPECT_TRUE(next->notes.empty());
}

}  // namespace
}  // namespace pelk::snapshot
