/*
 * Checks the volume figures against the machine's real file systems, and the copy watchdog against
 * a settable clock, log file and free space. The fixture's lambdas read now_ and free_ at each
 * call, so a case changes what keep_copying sees by assigning those members, then reads the
 * outcome from the shared cancel slot. Later tests use the default free-space function and a real
 * SQLite connection, which takes in the path from progress handler to interrupted statement.
 */
#include "daemon/core/durability/snapshot/room.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>

#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::snapshot {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

constexpr uint64_t kMiB = 1 << 20;

TEST(Room, FreeSpaceIsTheStatisticsFigureWithNothingPurgeable) {
  TempDir dir;
  testing::StderrCapture err;
  const auto before = statvfs_stats(dir.path());
  const auto free = free_space(dir.path());
  const auto after = statvfs_stats(dir.path());
  ASSERT_TRUE(before && free && after);
  // Other writers on the machine move the figure a little between the readings.
  const uint64_t slack = 256 * kMiB;
  // The slack is added on either side and never subtracted because the figures are unsigned: with
  // less than 256 MiB available, a subtraction would wrap round to a huge bound.
  EXPECT_GE(*free + slack, std::min(before->available, after->available));
  EXPECT_LE(*free, std::max(before->available, after->available) + slack);
  EXPECT_EQ(total_space(dir.path()), before->total);
  EXPECT_LE(before->available, before->total);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(purgeable(dir.path(), before->fsid), (std::pair<int64_t, int64_t>{0, 0}));
  EXPECT_EQ(err.text(), "") << "nothing to warn about where nothing is purgeable";

  const auto proc = statvfs_stats("/proc");
  ASSERT_TRUE(proc);
  EXPECT_NE(proc->fsid, before->fsid) << "each volume has its own id";
}

TEST(Room, APathWithoutStatisticsHasNoRoom) {
  TempDir dir;
  // The explicit length of 6 keeps the NUL and the x in the string. Built from the bare literal it
  // would end at /tmp, an ordinary path with statistics, and the NUL check would not be reached.
  for (const std::string& path : {dir.join("missing/folder"), std::string("/tmp\0x", 6)}) {
    EXPECT_EQ(statvfs_stats(path), std::nullopt) << path;
    EXPECT_EQ(free_space(path), std::nullopt) << path;
    EXPECT_EQ(total_space(path), std::nullopt) << path;
  }
}

class CopyWatchTest : public ::testing::Test {
 protected:
  CopyWatchTest() {
    watch_.clock = [this] { return now_; };
    watch_.started = 1'000;
    watch_.deadline = 600s;
    watch_.wal_path = dir_.join("index.sqlite-wal");
    watch_.wal_cap = 3 * kMiB;
    watch_.volume_path = dir_.path();
    watch_.floor = 20 * kMiB;
    watch_.slot = std::make_shared<CancelSlot>();
    watch_.free = [this](const std::string& path) -> std::optional<uint64_t> {
      EXPECT_EQ(path, dir_.path());
      return free_;
    };
  }

  void wal_of(std::optional<uint64_t> size) {
    ::unlink(watch_.wal_path.c_str());
    // No size leaves the file absent, so stat fails and the log check is passed over; a size of 0
    // gives an empty file that is examined.
    if (!size) return;
    const int fd = ::open(watch_.wal_path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Sets the length that stat reports without writing any data.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(*size)), 0);
    ::close(fd);
  }

  // The cancellation the slot holds, or "" when none.
  std::string cancelled() {
    std::lock_guard lock(watch_.slot->mu);
    return watch_.slot->error ? watch_.slot->error->text() : "";
  }

  TempDir dir_;
  CopyWatch watch_;
  int64_t now_ = 1'000;
  std::optional<uint64_t> free_ = 100 * kMiB;
};

// The deadline counts as passed at equality, while the log and the free space may sit exactly on
// their limits: a 3 MiB log is not over a 3 MiB cap, and 20 MiB free still meets a 20 MiB floor.
// Cases that break two limits show which check comes first.
TEST_F(CopyWatchTest, LimitsHoldUpToAndIncludingTheirBoundary) {
  const int64_t deadline = std::chrono::nanoseconds(600s).count();
  struct Case {
    std::string name;
    int64_t elapsed;
    std::optional<uint64_t> wal;
    std::optional<uint64_t> free;
    std::string cancelled;  // "" to go on
  } cases[] = {
      {"everything at its limit", deadline - 1, 3 * kMiB, 20 * kMiB, ""},
      {"the deadline reached", deadline, 0, 1'000 * kMiB,
       "snapshot copy cancelled, nothing uploaded: ran past its 600 s deadline"},
      {"the deadline before a large log", deadline + 5, 4 * kMiB, 0,
       "snapshot copy cancelled, nothing uploaded: ran past its 600 s deadline"},
      {"a log one byte over", 0, 3 * kMiB + 1, 100 * kMiB,
       "snapshot copy cancelled, nothing uploaded: the live index's WAL passed 3 MB while the copy held it"},
      {"the log before the space", 0, 3 * kMiB + 1, 0,
       "snapshot copy cancelled, nothing uploaded: the live index's WAL passed 3 MB while the copy held it"},
      {"no log to examine", 0, std::nullopt, 100 * kMiB, ""},
      {"free space one byte under", 0, 0, 20 * kMiB - 1,
       "snapshot copy cancelled, nothing uploaded: free space fell to 19 MB, under the 20 MB floor"},
      {"no statistics for the volume", 0, 0, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    // keep_copying leaves the slot alone when it returns true, so a cancellation from the previous
    // case would otherwise still be there.
    watch_.slot->error.reset();
    now_ = watch_.started + c.elapsed;
    wal_of(c.wal);
    free_ = c.free;
    EXPECT_EQ(keep_copying(watch_), c.cancelled.empty()) << c.name;
    EXPECT_EQ(cancelled(), c.cancelled) << c.name;
  }
}

// The clock stands at the start time and there is no log file, so only the free space of 0 can
// cancel. The numbers are expected as the free space, then the floor.
TEST_F(CopyWatchTest, ACancellationReplacesWhatTheSlotHeldAndKeepsItsKind) {
  watch_.slot->error = SnapshotError::busy();
  free_ = 0;
  EXPECT_FALSE(keep_copying(watch_));
  // Taken only after keep_copying has returned, since that call locks the same non-recursive mutex
  // to store its error.
  std::lock_guard lock(watch_.slot->mu);
  ASSERT_TRUE(watch_.slot->error);
  EXPECT_EQ(watch_.slot->error->kind(), SnapshotError::Kind::SpaceFell);
  EXPECT_EQ(watch_.slot->error->numbers(), (std::vector<uint64_t>{0, 20 * kMiB}));
}

// Clock and start are both 0, so the deadline cannot interfere, and the missing log is ignored. A
// floor of 0 is met by any reading; UINT64_MAX is met by none below the clamp.
TEST_F(CopyWatchTest, TheDefaultFreeSpaceOfARealVolumeIsAsked) {
  CopyWatch real;
  real.clock = [] { return int64_t{0}; };
  real.wal_path = dir_.join("none");
  real.volume_path = dir_.path();
  real.floor = 0;
  real.slot = std::make_shared<CancelSlot>();
  EXPECT_TRUE(keep_copying(real));
  real.floor = UINT64_MAX;
  EXPECT_FALSE(keep_copying(real));
  EXPECT_EQ(real.slot->error->kind(), SnapshotError::Kind::SpaceFell);
}

// A statement long enough to reach the progress handler many times.
int run_long_query(sqlite3* db, int64_t rows) {
  const std::string sql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                          std::to_string(rows) + ") SELECT count(*) FROM n";
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

TEST_F(CopyWatchTest, TheInstalledWatchdogInterruptsTheStatement) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  std::atomic<int> asked{0};
  watch_.free = [&](const std::string&) -> std::optional<uint64_t> {
    ++asked;
    return free_;
  };
  install_watchdog(db, watch_);
  EXPECT_EQ(run_long_query(db, 100'000), SQLITE_OK);
  EXPECT_GT(asked.load(), 0) << "the handler ran";
  EXPECT_EQ(cancelled(), "");

  // 20 MiB less one byte is 20971519, which is 19 whole MiB, hence the 19 MB in the message. The
  // installed handler sees the change because it keeps a pointer to watch_, whose lambda reads
  // free_ afresh.
  free_ = watch_.floor - 1;
  EXPECT_EQ(run_long_query(db, 100'000'000), SQLITE_INTERRUPT);
  EXPECT_EQ(cancelled(), "snapshot copy cancelled, nothing uploaded: free space fell to 19 MB, under the 20 MB floor");
  // Removed while watch_ and asked still exist: SQLite holds a bare pointer to the first, and its
  // lambda refers to the second.
  sqlite3_progress_handler(db, 0, nullptr, nullptr);
  sqlite3_close(db);
}

}  // namespace
}  // namespace pelk::snapshot
