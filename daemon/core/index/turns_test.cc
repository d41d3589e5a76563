// Writer turns and durable commits: a writer that waits past its budget gives up and leaves the
// queue; a waiting writer tries again as soon as the holder lets the lock go, and commits still
// checkpoint as set; a commit whose WAL flush fails is answered as of unknown outcome.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "daemon/core/index/durability.h"
#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/test_support.h"
#include "daemon/core/index/turns.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"

namespace pelk::index {
namespace {

using test::Drive;
using test::exec;
using test::int_of;

IndexResult<void> insert_file(sql::Conn& c, int64_t id) {
  PELK_TRY(c.run("INSERT INTO files (id, parent, name, size) VALUES (?1, 0, ?2, 0)", id, "f" + std::to_string(id)));
  return {};
}

TEST(WriterTurns, ShortBudgetGivesUpAsDbAndLeavesNoQueueEntry) {
  Drive d;
  Index holder = d.open();
  Index waiter = d.open();
  ASSERT_TRUE(holder.conn().begin().ok());

  IndexResult<void> r;
  std::thread t([&] {
    r = with_write_wait(kShortWriteBudget, [&] { return waiter.transaction([](sql::Conn& c) { return insert_file(c, 9); }); });
  });
  t.join();
  ASSERT_FALSE(r.ok());
  ASSERT_TRUE(r.error().is<IndexError::Db>()) << r.error().debug();
  EXPECT_TRUE(r.error().as<IndexError::Db>()->error.is_busy());
  EXPECT_EQ(writers_asking(waiter.key()), 0u);
  holder.conn().rollback();
}

TEST(WriterTurns, WaitingWriterIsQueuedUntilItsCommit) {
  Drive d;
  Index holder = d.open();
  Index waiter = d.open();
  ASSERT_TRUE(holder.conn().begin().ok());
  std::atomic<bool> finished{false};
  IndexResult<void> r;
  std::thread t([&] {
    r = waiter.transaction([](sql::Conn& c) { return insert_file(c, 9); });
    finished = true;
  });
  // Wait (bounded) until the waiter shows up in the queue of writers that asked.
  (void)pelk::testing::eventually([&] { return writers_asking(waiter.key()) != 0; });
  EXPECT_EQ(writers_asking(waiter.key()), 1u);
  EXPECT_TRUE(writer_waiting(holder.key()));  // what a stepwise install holding the lock sees
  EXPECT_FALSE(finished);
  ASSERT_TRUE(holder.conn().commit().ok());
  t.join();
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(writers_asking(waiter.key()), 0u);
  EXPECT_FALSE(writer_waiting(holder.key()));
  EXPECT_EQ(int_of(holder.conn(), "SELECT COUNT(*) FROM files WHERE id = 9"), 1);
}

// A writer that found the lock taken tries again as soon as the holder's commit or rollback lets
// it go, not at the end of its pause: with a pause of two minutes it still gets the lock at once.
TEST(WriterTurns, AWaitingWriterTriesAgainAsSoonAsTheHolderLetsTheLockGo) {
  for (const bool commits : {true, false}) {
    SCOPED_TRACE(commits ? "the holder commits" : "the holder rolls back");
    Drive d;
    Index holder = d.open();
    Index waiter = d.open();
    ASSERT_TRUE(holder.conn().begin().ok());
    ASSERT_TRUE(insert_file(holder.conn(), 8).ok());  // a write, so that its commit reaches the log
    std::atomic<bool> finished{false};
    IndexResult<void> r;
    std::thread t([&] {
      RetryPause long_pause(std::chrono::minutes(2));
      r = waiter.transaction([](sql::Conn& c) { return insert_file(c, 9); });
      finished = true;
    });
    ASSERT_TRUE(pelk::testing::eventually([&] { return writers_pausing(waiter.key()) == 1; }));
    if (commits) {
      ASSERT_TRUE(holder.conn().commit().ok());
    } else {
      holder.conn().rollback();
    }
    EXPECT_TRUE(pelk::testing::eventually([&] { return finished.load(); }, std::chrono::seconds(60)));
    t.join();
    ASSERT_TRUE(r.ok()) << r.error().display();
    EXPECT_EQ(int_of(holder.conn(), "SELECT COUNT(*) FROM files WHERE id = 8"), commits ? 1 : 0);
    EXPECT_EQ(int_of(holder.conn(), "SELECT COUNT(*) FROM files WHERE id = 9"), 1);
  }
}

// The hook that wakes waiting writers stands in for SQLite's own after a commit, so it starts the
// passive checkpoint that one would: past the set length the log is copied back into the database
// file, and with 0 it never is.
TEST(WriterTurns, ACommitPastTheCheckpointLengthStillCheckpoints) {
  for (const int pages : {0, 1}) {
    SCOPED_TRACE("checkpoint after " + std::to_string(pages) + " pages");
    Drive d;
    Index ix = d.open();
    ASSERT_TRUE(ix.set_autocheckpoint(pages).ok());
    const auto before = std::filesystem::file_size(d.path);
    ASSERT_TRUE(ix.transaction([](sql::Conn& c) -> IndexResult<void> {
                    PELK_TRY(c.exec("CREATE TABLE bulk (b BLOB)"));
                    PELK_TRY(c.exec("INSERT INTO bulk VALUES (zeroblob(2097152))"));
                    return {};
                  }).ok());
    const auto after = std::filesystem::file_size(d.path);
    if (pages == 0) {
      EXPECT_EQ(after, before);
    } else {
      EXPECT_GE(after, before + 2097152);
    }
  }
}

// A stepwise install between steps lets every writer that asked before it in first; a writer that
// got the lock and then stopped looking for a second or more is dropped from the queue with a line.
TEST(WriterTurns, YieldWaitsForEarlierWritersAndPrunesOnesThatStoppedLooking) {
  Drive d;
  Index holder = d.open();
  Index waiter = d.open();
  ASSERT_TRUE(holder.conn().begin().ok());
  std::atomic<bool> waiter_committed{false};
  std::atomic<bool> release_waiter{false};
  std::thread w([&] {
    auto r = waiter.transaction([&](sql::Conn& c) -> IndexResult<void> {
      PELK_TRY(insert_file(c, 9));
      while (!release_waiter) ::usleep(1000);  // holds the lock without looking at the queue again
      return {};
    });
    EXPECT_TRUE(r.ok());
    waiter_committed = true;
  });
  (void)pelk::testing::eventually([&] { return writers_asking(waiter.key()) != 0; });
  ASSERT_EQ(writers_asking(waiter.key()), 1u);

  std::atomic<bool> yielded{false};
  testing::StderrCapture err;
  std::thread installer([&] {
    yield_to_writers(waiter.key());
    yielded = true;
  });
  ::usleep(20000);
  EXPECT_FALSE(yielded);  // the waiter asked first and has not had its turn
  ASSERT_TRUE(holder.conn().commit().ok());
  installer.join();       // returns once the waiter's entry, stale for 1 s, is pruned
  EXPECT_FALSE(waiter_committed);
  EXPECT_EQ(writers_asking(waiter.key()), 0u);
  EXPECT_EQ(err.count("pelkos-core: a writer that asked for the index's write lock has not looked again for "), 1u)
      << err.text();
  EXPECT_EQ(err.count(" ms; an install stops waiting for it to have its turn"), 1u);
  release_waiter = true;
  w.join();
  EXPECT_TRUE(waiter_committed);
}

TEST(WriterTurns, BudgetIsRestoredAfterTheWork) {
  Drive d;
  Index holder = d.open();
  Index waiter = d.open();
  ASSERT_TRUE(holder.conn().begin().ok());
  std::atomic<bool> inner_done{false};
  std::thread t([&] {
    auto inner = with_write_wait(kShortWriteBudget, [&] { return waiter.transaction([](sql::Conn& c) { return insert_file(c, 9); }); });
    EXPECT_FALSE(inner.ok());
    inner_done = true;
    // Back at the long budget: this one waits for the holder's commit instead of giving up.
    auto outer = waiter.transaction([](sql::Conn& c) { return insert_file(c, 10); });
    EXPECT_TRUE(outer.ok()) << (outer.ok() ? "" : outer.error().display());
  });
  // The holder keeps the lock until the short-budget attempt has given up, however late the
  // thread runs, and then until the long-budget attempt is seen waiting for it.
  while (!inner_done) ::usleep(1000);
  (void)pelk::testing::eventually([&] { return writers_asking(waiter.key()) != 0; });
  EXPECT_EQ(writers_asking(waiter.key()), 1u);
  ASSERT_TRUE(holder.conn().commit().ok());
  t.join();
  EXPECT_EQ(int_of(holder.conn(), "SELECT COUNT(*) FROM files WHERE id IN (9, 10)"), 1);
}

TEST(DurableCommits, FailedWalFlushAnswersOpUnknownAndWarnsOncePerIndex) {
  Drive d;
  Index ix = d.open();
  ASSERT_EQ(::unlink((d.path + "-wal").c_str()), 0);  // the flush now finds no -wal file to flush

  testing::StderrCapture err;
  auto first = retain::durably(ix.conn(), "a rename", [](sql::Conn& c) { return insert_file(c, 5); });
  auto second = retain::durably(ix.conn(), "a retained delete", [](sql::Conn& c) { return insert_file(c, 6); });
  ASSERT_FALSE(first.ok());
  ASSERT_TRUE(first.error().is<IndexError::OpUnknown>()) << first.error().debug();
  std::string why = "index: flushing " + d.path + "-wal: ";
  std::string text = first.error().display();
  std::string head = "a rename committed and is visible, but flushing the index failed (" + why;
  std::string tail = "No such file or directory): whether it survives a power cut is not known";
  EXPECT_EQ(text.substr(0, head.size()), head) << text;
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
  ASSERT_FALSE(second.ok());
  EXPECT_TRUE(second.error().is<IndexError::OpUnknown>());
  EXPECT_EQ(err.count("flushing the index's WAL failed"), 1u) << err.text();
  EXPECT_EQ(err.count("pelkos-core: " + d.path + ": a rename committed and is visible"), 1u) << err.text();
  // Both writes stand.
  EXPECT_EQ(int_of(ix.conn(), "SELECT COUNT(*) FROM files WHERE id IN (5, 6)"), 2);
}

TEST(DurableCommits, InMemoryConnectionHasNothingToFlush) {
  sql::Conn memory = std::move(sql::Conn::open(":memory:", SQLITE_OPEN_READWRITE)).value();
  EXPECT_TRUE(flush_wal_of(memory).ok());
}

TEST(DurableCommits, FullSectionRestoresNormalWhetherTheChangeFailsOrNot) {
  Drive d;
  Index ix = d.open();
  auto failed = retain::full(ix.conn(), "a clone", [](sql::Conn& c) -> IndexResult<void> {
    PELK_TRY(insert_file(c, 5));
    return Err(IndexError::NotEmpty{"/x"});
  });
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().is<IndexError::NotEmpty>());
  EXPECT_EQ(int_of(ix.conn(), "SELECT COUNT(*) FROM files WHERE id = 5"), 0);
  EXPECT_EQ(int_of(ix.conn(), "PRAGMA synchronous"), 1);

  auto done = retain::full(ix.conn(), "a clone", [](sql::Conn& c) -> IndexResult<int> {
    PELK_TRY(insert_file(c, 6));
    return int_of(c, "PRAGMA synchronous");
  });
  ASSERT_TRUE(done.ok());
  EXPECT_EQ(*done, 2);  // FULL while it ran
  EXPECT_EQ(int_of(ix.conn(), "PRAGMA synchronous"), 1);
  EXPECT_EQ(int_of(ix.conn(), "SELECT COUNT(*) FROM files WHERE id = 6"), 1);
}

}  // namespace
}  // namespace pelk::index
