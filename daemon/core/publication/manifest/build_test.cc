// Building an index from manifest rows: the shapes a backend's rows can take and what the built
// index and its report say about each.
#include "daemon/core/publication/manifest/build.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "daemon/core/index/index.h"
#include "daemon/core/index/test_support.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::manifest {
namespace {

using index::test::int_of;
using index::test::text_of;

ManifestRow folder(int64_t id, int64_t parent, std::string name) {
  ManifestRow r;
  r.id = id;
  r.parent = parent;
  r.name = std::move(name);
  r.dir = true;
  return r;
}

// A file of one block; shipped or not.
ManifestRow file(int64_t id, int64_t parent, std::string name, bool shipped = true) {
  ManifestRow r;
  r.id = id;
  r.parent = parent;
  r.name = std::move(name);
  r.size = 10;
  ManifestBlock b;
  b.len = 10;
  // The id makes the hash, low byte first, so files with different ids (up to 65535) do not share
  // an object.
  b.hash[0] = static_cast<uint8_t>(id);
  b.hash[1] = static_cast<uint8_t>(id >> 8);
  // Offsets 40 apart with 38 sealed bytes keep the ranges from overlapping: file 3 takes 120 to
  // 157, and file 4 would start at 160.
  if (shipped) b.location = BlockLocation{"drv/c/dev/p/" + std::string(64, 'a'), static_cast<uint64_t>(id) * 40, 38};
  r.blocks.push_back(b);
  return r;
}

class Build : public ::testing::Test {
 protected:
  // Declared before path, whose initialiser uses it; members are initialised in this order.
  testing::TempDir dir{"build"};
  std::string path = dir.join("index.sqlite");

  // The built database, opened as an index.
  index::Index opened() {
    auto ix = index::Index::open(path);
    EXPECT_TRUE(ix.ok()) << ix.error().display();
    return std::move(ix).value();
  }
};

// Four rows, two of them files with a block each; only one block was shipped, which is why one
// location and one unshipped path are expected further down.
TEST_F(Build, RowsInAnyOrderBuildWithFreshPublicIdsAndNothingOwed) {
  // A file before its folder, the folder before its own parent.
  std::vector<ManifestRow> rows = {file(3, 2, "a.txt"), folder(2, 1, "inner"), folder(1, 0, "top"),
                                   file(4, 0, "b.txt", /*shipped=*/false)};
  auto built = build(path, rows);
  ASSERT_TRUE(built.ok()) << built.error().display();
  EXPECT_EQ(built->rows, 4u);
  EXPECT_EQ(built->blocks, 2u);
  EXPECT_TRUE(built->unreachable.empty());
  EXPECT_EQ(built->unshipped, std::vector<std::string>{"/b.txt"});

  index::Index ix = opened();
  sql::Conn& c = ix.conn();
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM manifest_dirty"), 0);
  EXPECT_EQ(int_of(c, "SELECT next FROM ids"), 5);
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM locations"), 1);
  // 32 lower-case hex digits each, and four distinct values, so no two rows were given the same
  // one.
  EXPECT_EQ(int_of(c, "SELECT COUNT(DISTINCT public_id) FROM files WHERE id <> 0 AND length(public_id) = 32 "
                      "AND public_id NOT GLOB '*[^0-9a-f]*'"), 4);
  EXPECT_EQ(text_of(c, "SELECT public_id FROM files WHERE id = 0"), std::string(32, '0'));
  ASSERT_TRUE(path_of(c, 3));
  EXPECT_EQ(*path_of(c, 3), "/top/inner/a.txt");
}

// Calls unreachable_rows on a table filled by hand, since build could not get a missing parent
// past its foreign keys.
TEST_F(Build, RowsWithoutAChainToTheRootAreUnreachable) {
  // (id, parent) pairs written straight into a table without foreign keys, as any backend may hold.
  struct Case {
    const char* what;
    std::vector<std::pair<int64_t, int64_t>> rows;
    std::vector<int64_t> unreachable;
  };
  const std::vector<Case> cases = {
      {"a missing parent and everything below it", {{5, 99}, {6, 5}, {7, 0}, {8, 7}}, {5, 6}},
      {"two folders that are each other's parent", {{8, 9}, {9, 8}, {10, 9}, {11, 0}}, {8, 9, 10}},
      {"a row that is its own parent", {{12, 12}}, {12}},
      {"only the root", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir fresh{"build"};
    // A lambda lets ix be initialised in one step. It returns an Index, so it uses EXPECT: the
    // ASSERT macros work only in functions that return void.
    index::Index ix = [&] {
      auto r = index::Index::open(fresh.join("index.sqlite"));
      EXPECT_TRUE(r.ok());
      return std::move(r).value();
    }();
    sql::Conn& conn = ix.conn();
    // With the keys on, SQLite would refuse row 5, whose parent 99 does not exist, and row 8,
    // which goes in before its parent 9.
    index::test::exec(conn, "PRAGMA foreign_keys = OFF");
    for (auto [id, parent] : c.rows) {
      ASSERT_TRUE(conn.run("INSERT INTO files (id, parent, name, dir, size) VALUES (?1, ?2, ?3, 1, 0)", id, parent,
                           "n" + std::to_string(id)).ok());
    }
    auto found = unreachable_rows(conn);
    ASSERT_TRUE(found.ok()) << found.error().message;
    EXPECT_EQ(*found, c.unreachable);
  }
}

// A cycle satisfies the foreign keys, since 8 and 9 both exist, so the build succeeds and only the
// unreachable list tells of it. The row count still takes in all four.
TEST_F(Build, ACycleBuildsAndIsReportedAndNoRowsBuildOnlyTheRoot) {
  auto cycle = build(path, {folder(8, 9, "x"), folder(9, 8, "y"), file(10, 9, "z"), file(11, 0, "ok")});
  ASSERT_TRUE(cycle.ok()) << cycle.error().display();
  EXPECT_EQ(cycle->unreachable, (std::vector<int64_t>{8, 9, 10}));
  EXPECT_EQ(cycle->rows, 4u);

  testing::TempDir fresh{"build"};
  auto none = build(fresh.join("index.sqlite"), {});
  ASSERT_TRUE(none.ok()) << none.error().display();
  EXPECT_EQ(none->rows, 0u);
  EXPECT_EQ(none->blocks, 0u);
  EXPECT_TRUE(none->unreachable.empty());
  EXPECT_TRUE(none->unshipped.empty());
}

// 512 names are still within kDeepestPath; at 513 path_of gives nothing and the report falls back
// to the number 1001.
TEST_F(Build, AnUnshippedRowTooDeepForAPathIsNamedByItsId) {
  // Folder i (1..512) under folder i-1: a file in folder 511 is 512 names deep, one in 512 is 513.
  std::vector<ManifestRow> rows;
  for (int64_t i = 1; i <= 512; ++i) rows.push_back(folder(i, i - 1, "d" + std::to_string(i)));
  rows.push_back(file(1000, 511, "deep", /*shipped=*/false));
  rows.push_back(file(1001, 512, "deeper", /*shipped=*/false));
  auto built = build(path, rows);
  ASSERT_TRUE(built.ok()) << built.error().display();
  ASSERT_EQ(built->unshipped.size(), 2u);
  EXPECT_TRUE(built->unshipped[0].ends_with("/d511/deep")) << built->unshipped[0];
  EXPECT_EQ(built->unshipped[1], "1001");
}

TEST_F(Build, LiveNameTwinsAreSettledAndSaidWithNothingRemoved) {
  // Capturing starts before the build, which writes the line while it runs.
  testing::StderrCapture log;
  auto built = build(path, {file(1, 0, "Report.txt"), file(2, 0, "report.txt")});
  ASSERT_TRUE(built.ok()) << built.error().display();
  EXPECT_EQ(built->rows, 2u);
  EXPECT_EQ(log.count("pelkos: the backend held 1 name twin(s) from before names folded; settled by adoption's "
                      "rule, nothing removed"), 1u);
  index::Index ix = opened();
  // Counts live rows only, so 2 means that both files are still live and that their keys do not
  // collide.
  EXPECT_EQ(int_of(ix.conn(), "SELECT COUNT(DISTINCT name_key) FROM files WHERE id <> 0 AND displaced IS NULL"), 2);
}

TEST_F(Build, ARowLostToALaterReplaceFailsTheBuild) {
  // The second copy of folder 5 replaces the first, and the cascade takes file 6 with it.
  auto built = build(path, {folder(5, 0, "f"), file(6, 5, "x"), folder(5, 0, "f")});
  ASSERT_FALSE(built.ok());
  // The second folder 5 is itself in the table at the end, so only file 6 is found missing.
  EXPECT_EQ(built.error().display(), "index not rebuilt: the rebuild could not place 1 row(s) the backend holds: [6]");
  // Index::open made the schema before the transaction began, so the database still opens after
  // the rollback, with the root alone.
  index::Index ix = opened();
  EXPECT_EQ(int_of(ix.conn(), "SELECT COUNT(*) FROM files WHERE id <> 0"), 0) << "nothing was committed";
}

}  // namespace
}  // namespace pelk::manifest
