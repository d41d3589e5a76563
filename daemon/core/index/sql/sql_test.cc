// Statements a connection keeps prepared between calls: a kept statement comes back from its
// last use as if new (reset, unbound, rows from the start), the same text stepped inside its own
// loop gets a statement of its own, a change of the schema since it was prepared is seen, and a
// statement that outlives its connection is still stepped and finalised safely.
#include "daemon/core/index/sql/sql.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace pelk::sql {
namespace {

Conn memory_with_rows() {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  Conn c(db);
  EXPECT_TRUE(c.exec("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES (1, 'a'), (2, 'b'), "
                     "(3, 'c')")
                  .ok());
  return c;
}

std::vector<std::string> all_of(Conn& c, const std::string& sql) {
  std::vector<std::string> out;
  auto s = c.prepare(sql);
  EXPECT_TRUE(s.ok());
  while (*s->step()) out.push_back(s->text(0));
  return out;
}

constexpr const char* kAll = "SELECT v FROM t ORDER BY k";

TEST(KeptStatements, AStatementDroppedHalfWayComesBackFromTheStartAndUnbound) {
  Conn c = memory_with_rows();
  {
    auto s = c.prepare(kAll);
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(*s->step());
    EXPECT_EQ(s->text(0), "a");
  }
  EXPECT_EQ(all_of(c, kAll), (std::vector<std::string>{"a", "b", "c"}));

  // A parameter bound by an earlier use is not seen by a use that leaves it unbound.
  ASSERT_TRUE(c.query_int("SELECT count(*) FROM t WHERE k = ?1 OR ?2 IS NULL", 1, Null{}).ok());
  {
    auto s = c.prepare("SELECT count(*) FROM t WHERE k = ?1 OR ?2 IS NULL");
    ASSERT_TRUE(s.ok());
    s->bind(2, int64_t{7});
    ASSERT_TRUE(*s->step());
    EXPECT_EQ(s->int64(0), 0) << "?1 was left bound to 1 by the earlier use";
  }
  // A write made after a half-stepped read is committed: the read left no transaction open.
  { (void)c.prepare(kAll)->step(); }
  EXPECT_TRUE(c.autocommit());
  ASSERT_TRUE(c.run("INSERT INTO t VALUES (4, 'd')").ok());
  EXPECT_EQ(all_of(c, kAll).size(), 4u);
}

TEST(KeptStatements, TheSameTextInsideItsOwnLoopGetsAStatementOfItsOwn) {
  Conn c = memory_with_rows();
  auto outer = c.prepare(kAll);
  ASSERT_TRUE(outer.ok());
  std::vector<std::string> pairs;
  while (*outer->step()) {
    const std::string left = outer->text(0);
    for (const std::string& right : all_of(c, kAll)) pairs.push_back(left + right);
  }
  EXPECT_EQ(pairs.size(), 9u);
  EXPECT_EQ(pairs.front(), "aa");
  EXPECT_EQ(pairs.back(), "cc");
}

TEST(KeptStatements, ASchemaChangedSinceItWasPreparedIsSeen) {
  Conn c = memory_with_rows();
  EXPECT_EQ(all_of(c, "SELECT * FROM t ORDER BY k").size(), 3u);
  ASSERT_TRUE(c.exec("DROP TABLE t; CREATE TABLE t (v TEXT, k INTEGER); INSERT INTO t VALUES ('z', 1)").ok());
  EXPECT_EQ(all_of(c, "SELECT * FROM t ORDER BY k"), std::vector<std::string>{"z"});
}

TEST(KeptStatements, AStatementThatOutlivesItsConnectionIsFinishedSafely) {
  testing::TempDir dir{"sql-kept"};
  Stmt survivor;
  {
    auto c = Conn::open(dir.join("db.sqlite"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(c->exec("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('x')").ok());
    auto s = c->prepare("SELECT v FROM t");
    ASSERT_TRUE(s.ok());
    survivor = std::move(s).value();
  }
  ASSERT_TRUE(*survivor.step());
  EXPECT_EQ(survivor.text(0), "x");
  survivor = Stmt();  // finalised here, and the closed connection with it (ASan sees any misuse)
}

TEST(KeptStatements, TextsPastTheBoundAreStillPreparedAndRun) {
  Conn c = memory_with_rows();
  for (size_t i = 0; i < Conn::kKeptMost + 8; ++i) {
    auto n = c.query_int("SELECT " + std::to_string(i) + " + count(*) FROM t");
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(**n, static_cast<int64_t>(i) + 3);
  }
  EXPECT_EQ(all_of(c, kAll).size(), 3u);
}

}  // namespace
}  // namespace pelk::sql
