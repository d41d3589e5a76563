/*
 * Runs the bookkeeping functions on an index supplied by SnapshotDrive and checks the outcome
 * mostly through that fixture's own readers. The plain tests seed rows and then call finish or
 * clear_pending. The Reconcile tests add an in-memory store, so that each can set up a pending
 * row, a body and a HEAD as an interruption might leave them and then resolve the row once.
 */
#include "daemon/core/durability/snapshot/bookkeeping.h"

#include <gtest/gtest.h>

#include "daemon/core/durability/snapshot/last_seen.h"
#include "testing/memory_store.h"
#include "testing/snapshot_drive.h"

namespace pelk::snapshot {
namespace {

using testing::kSnapshotPrefix;
using testing::MemoryStore;
using testing::SnapshotDrive;
using Retained = std::vector<std::pair<uint64_t, bool>>;
using Refs = std::vector<std::pair<std::string, uint64_t>>;

TEST(Bookkeeping, AFreshIndexHasNoLineagePendingGenerationOrMark) {
  SnapshotDrive drive;
  sql::Conn conn = drive.conn();
  EXPECT_FALSE(lineage(conn)->has_value());
  EXPECT_FALSE(pending(conn)->has_value());
  EXPECT_FALSE(passed_over(conn)->has_value());
}

TEST(Bookkeeping, FinishKeepsTheNewHeadsGenerationsAndOnlyTheirReferences) {
  SnapshotDrive drive;
  // Generations 1 and 2 are not in the list given to finish below, so their rows and references
  // must go. Generation 3 is in it and must keep its flag.
  drive.add_retained(1, false);
  drive.add_retained(2, false);
  drive.add_retained(3, true);
  for (uint64_t g : {1, 2, 3}) drive.add_ref("pack-" + std::to_string(g), g);
  // Generations 2, 3 and, once sealed, 5 all reference pack-shared, so dropping generation 2 must
  // remove one reference row and leave the other two.
  drive.add_ref("pack-shared", 2);
  drive.add_ref("pack-shared", 3);
  Generation five = SnapshotDrive::entry(5);
  drive.set_passed_over(SnapshotDrive::entry(4, 9));
  sql::Conn conn = drive.conn();
  ASSERT_TRUE(record_pending(conn, 5, five.id, five.at));
  ASSERT_TRUE(record_sealed(conn, 5, five.digest, five.len, 17, {"pack-5", "pack-shared"}));

  auto done = finish(conn, {SnapshotDrive::entry(3), SnapshotDrive::entry(4), five}, five, 17);
  ASSERT_TRUE(done) << done.error().text();
  // 4 comes out false because nothing was ever recorded here about its payloads. 3 keeps the true
  // it had, and 5 is the published generation, whose references record_sealed stored.
  EXPECT_EQ(drive.retained(), (Retained{{3, true}, {4, false}, {5, true}}));
  EXPECT_EQ(drive.refs(), (Refs{{"pack-3", 3}, {"pack-shared", 3}, {"pack-5", 5}, {"pack-shared", 5}}));
  EXPECT_FALSE(drive.has_pending());
  EXPECT_FALSE(drive.has_passed_over());
  EXPECT_EQ(drive.lineage(), (Lineage{5, five.digest}));
}

TEST(Bookkeeping, ClearingPendingDropsOnlyTheReferencesNoRetainedGenerationShares) {
  struct Case {
    const char* name;
    bool pending_number_retained;
    Refs left;
  };
  // Generation 6 is pending in both cases. If 6 is also retained, its references still have an
  // owner and all three rows stay. If not, both rows of 6 go, and pack-a keeps the row that
  // belongs to generation 4.
  for (const Case& c : {Case{"the number is retained", true, {{"pack-a", 4}, {"pack-a", 6}, {"pack-b", 6}}},
                        Case{"the number is new", false, {{"pack-a", 4}}}}) {
    SCOPED_TRACE(c.name);
    SnapshotDrive drive;
    drive.add_retained(4, true);
    if (c.pending_number_retained) drive.add_retained(6, false);
    drive.add_ref("pack-a", 4);
    drive.add_ref("pack-a", 6);
    drive.add_ref("pack-b", 6);
    drive.set_pending(6, SnapshotDrive::entry(6).id, std::nullopt);
    sql::Conn conn = drive.conn();
    ASSERT_TRUE(clear_pending(conn));
    EXPECT_EQ(drive.refs(), c.left);
    EXPECT_FALSE(drive.has_pending());
  }
}

// Holds the two sides that reconcile compares, the index and the store, and the notes it appends
// to.
class Reconcile : public ::testing::Test {
 protected:
  // Runs reconcile over the pending row as the next take would, with the HEAD in the store.
  SnapshotResult<void> run() {
    sql::Conn conn = drive_.conn();
    auto left = pending(conn);
    // The ASSERT_ macros return without a value, so a function with a result has to use EXPECT_.
    // The dereferences in the return statement therefore need a pending row set by the test and a
    // HEAD read that succeeded.
    EXPECT_TRUE(left && left->has_value());
    auto head = read_head(store_, kSnapshotPrefix, drive_.cipher());
    EXPECT_TRUE(head);
    return reconcile(store_, kSnapshotPrefix, drive_.cipher(), drive_.index_path(), conn, *head, **left, notes_);
  }
  // A pending generation as a take leaves it once its body is sealed and uploaded.
  void pending_uploaded(const Generation& g) {
    // Makes the calls in the order of a take: the row, the sealed digest and payloads, then the
    // body in the store. HEAD is left to the test, since what it lists is what tells the cases
    // apart.
    sql::Conn conn = drive_.conn();
    ASSERT_TRUE(record_pending(conn, g.generation, g.id, g.at));
    ASSERT_TRUE(record_sealed(conn, g.generation, g.digest, g.len, 33, {"pack-new"}));
    drive_.put_bodies(store_, {g});
  }

  SnapshotDrive drive_;
  MemoryStore store_;
  std::vector<std::string> notes_;
};

TEST_F(Reconcile, APublishThatCompletedBeforeTheCrashIsRecorded) {
  Generation three = SnapshotDrive::entry(3), four = SnapshotDrive::entry(4);
  drive_.set_lineage(three);
  drive_.add_retained(3, true);
  pending_uploaded(four);
  // HEAD ends with the same entry the pending row was sealed with, so the publication counts as
  // completed.
  drive_.put_head(store_, {three, four});

  ASSERT_TRUE(run());
  EXPECT_EQ(notes_, std::vector<std::string>{"recorded generation 4, whose publish completed before an interruption"});
  EXPECT_EQ(drive_.lineage(), (Lineage{4, four.digest}));
  EXPECT_EQ(drive_.retained(), (Retained{{3, true}, {4, true}}));
  EXPECT_EQ(drive_.refs(), (Refs{{"pack-new", 4}}));
  EXPECT_FALSE(drive_.has_pending());
  // The last-seen record is read by index path, not through the connection, and must name the same
  // generation and digest as the lineage.
  EXPECT_EQ(read_last_seen(drive_.index_path()), (LastSeen{4, four.digest}));
  EXPECT_TRUE(store_.object(drive_.body_key(four)));
}

TEST_F(Reconcile, ABodyUploadedButNeverNamedByHeadIsDeleted) {
  Generation three = SnapshotDrive::entry(3), four = SnapshotDrive::entry(4);
  drive_.set_lineage(three);
  drive_.add_retained(3, true);
  pending_uploaded(four);
  // HEAD stops at 3, so nothing names the uploaded body of 4. Body, pending row and references all
  // go, and the lineage stays at 3.
  drive_.put_head(store_, {three});

  ASSERT_TRUE(run());
  EXPECT_EQ(notes_, std::vector<std::string>{"discarded generation 4, interrupted before HEAD named it"});
  EXPECT_FALSE(store_.object(drive_.body_key(four)));
  EXPECT_FALSE(drive_.has_pending());
  EXPECT_TRUE(drive_.refs().empty());
  EXPECT_EQ(drive_.lineage(), (Lineage{3, three.digest}));
}

TEST_F(Reconcile, ABodyHeadStillListsBelowAnotherWritersAppendStays) {
  // The HEAD put landed but its reply was lost; another writer then published 5 on top of it.
  Generation three = SnapshotDrive::entry(3), four = SnapshotDrive::entry(4), theirs = SnapshotDrive::entry(5, 9);
  drive_.set_lineage(three);
  pending_uploaded(four);
  drive_.put_head(store_, {three, four, theirs});

  ASSERT_TRUE(run());
  // Deleting this body would leave HEAD's entry 4 without its data, even though 4 is no longer the
  // last entry.
  EXPECT_TRUE(store_.object(drive_.body_key(four)));
  EXPECT_FALSE(drive_.has_pending());
  EXPECT_EQ(notes_, std::vector<std::string>{"kept generation 4, which HEAD lists below another writer's newer generation"});
}

TEST_F(Reconcile, AnotherWritersEntryWithTheSameNumberIsNotThisIndexsPublication) {
  // The two entries share number 4 but have different bodies, so a match on the number alone would
  // claim the other writer's publication as this index's own.
  Generation mine = SnapshotDrive::entry(4), theirs = SnapshotDrive::entry(4, 9);
  pending_uploaded(mine);
  drive_.put_head(store_, {SnapshotDrive::entry(3), theirs});
  drive_.put_bodies(store_, {theirs});

  ASSERT_TRUE(run());
  EXPECT_FALSE(store_.object(drive_.body_key(mine)));
  EXPECT_TRUE(store_.object(drive_.body_key(theirs)));
  EXPECT_FALSE(drive_.lineage());
}

TEST_F(Reconcile, APendingRowNeverSealedIsDiscardedEvenWhenHeadEndsWithItsNumberAndId) {
  Generation four = SnapshotDrive::entry(4);
  // The row has no digest. Equal number and id are not enough to record a lineage, which also
  // needs the digest of the sealed body.
  drive_.set_pending(4, four.id, std::nullopt);
  drive_.put_head(store_, {four});

  ASSERT_TRUE(run());
  EXPECT_EQ(notes_, std::vector<std::string>{"discarded generation 4, interrupted before HEAD named it"});
  EXPECT_FALSE(drive_.lineage());
}

TEST_F(Reconcile, AFailedDeleteIsReturnedAndKeepsThePendingRow) {
  Generation four = SnapshotDrive::entry(4);
  pending_uploaded(four);
  // The row must outlast a failed delete: it holds the body's id, and without it the next take
  // would have nothing to retry with.
  store_.fail(drive_.body_key(four), StoreError::failed("the store is down"));

  auto r = run();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "snapshot backend: the store is down");
  EXPECT_TRUE(drive_.has_pending());
  EXPECT_TRUE(notes_.empty());
}

}  // namespace
}  // namespace pelk::snapshot
