/*
 * Tests how staging sessions end and come back, judged by the session table, the pending rows in
 * the index and the lines logged to stderr. The tests stage real files through the stage operation
 * on a SaveDrive, then reopen the drive, give a session back, sweep or retire, and look at what is
 * left. The last two run the save path's waits on a clock that moves only at its pauses, so waits
 * of up to 50 s are exact and take no real time.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "daemon/core/index/index.h"
#include "daemon/service/write/save/busy_wait.h"
#include "daemon/service/write/save/session.h"
#include "daemon/service/write/save/session_life.h"
#include "daemon/service/write/save/stage_op.h"
#include "daemon/core/cache/cache_error.h"
#include "daemon/service/testing/save_drive.h"
#include "daemon/service/serve/wire/body.h"
#include "testing/log_capture.h"

namespace pelk::service {
namespace {

using testing::SaveDrive;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

uint64_t end_in(const wire::OpResult& r) { return testing::staged_end_in(r); }

// Null when the id is not in the table. The shared pointer keeps a session readable after the
// table has dropped it.
std::shared_ptr<StagingSession> session_in(const Daemon& d, uint64_t id) {
  std::lock_guard hold(d.sessions->lock);
  auto found = d.sessions->sessions.find(id);
  return found == d.sessions->sessions.end() ? nullptr : found->second;
}

// Counts through the cache's own connection, under the cache lock. A failed query also answers 0,
// so the expectation before the return is what tells it from an empty table.
uint64_t pending_rows(SaveDrive& d) {
  std::lock_guard hold(d.drive->cache->mu);
  auto rows = d.drive->cache->index.conn().query_int("SELECT count(*) FROM pending");
  EXPECT_TRUE(rows.ok());
  return rows.ok() && *rows ? static_cast<uint64_t>(**rows) : 0;
}

// Stages the first 8 MiB of a 12 MiB file under session 5 and records the file's size and time, as
// a commit records them; answers the staged end.
uint64_t staged_and_stamped(SaveDrive& d, const std::string& file) {
  testing::write_pattern(file, 12 << 20);
  // A stage holds back its range's last chunk, so the end answered here lies below 8 MiB.
  const uint64_t end = end_in(d.call(stage, SaveDrive::stage_body(5, 0, 8 << 20, file)));
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0);
  std::lock_guard hold(d.drive->cache->mu);
  EXPECT_TRUE(d.drive->cache->index
                  .stamp_staged(5, st.st_size, int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec)
                  .ok());
  return end;
}

// Nothing touches the file between the stamp and the reopening, so each revival check holds: same
// device and inode, long enough, same size and time.
TEST(ReviveSessions, ASessionWhoseCopyIsUnchangedIsKeptAndStagingGoesOnFromItsEnd) {
  SaveDrive d;
  const std::string file = d.staged("a.bin");
  const uint64_t end = staged_and_stamped(d, file);
  ASSERT_GT(end, 0u);
  testing::StderrCapture err;
  d.open();
  // The shift drops the fraction of a MiB: an end of 8000000 bytes is logged as 7 MB.
  EXPECT_EQ(err.count("Photos: kept 1 staging session(s) from before this start (" + std::to_string(end >> 20) +
                      " MB staged) for the saves the mount resumes"),
            1u)
      << err.text();
  EXPECT_EQ(err.count("released"), 0u);
  auto s = session_in(*d.drive, 5);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->state.staged_end(), end);
  EXPECT_FALSE(s->state.retired);
  // The range runs to the file's end, but its last chunk is held back again, so an unchanged end
  // is allowed and a lower one is not.
  EXPECT_GE(end_in(d.call(stage, SaveDrive::stage_body(5, end, 12 << 20, file))), end);
}

TEST(ReviveSessions, ASessionWhoseCopyChangedIsNotRevivedAndItsRowsAreReleased) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> change;
  };
  for (const Case& c : std::vector<Case>{
           {"replaced by another file", [](const std::string& f) {
              // The new file has the same length, so the inode under the path is what differs for
              // certain.
              const std::string other = f + ".new";
              testing::write_pattern(other, 12 << 20);
              ASSERT_EQ(::rename(other.c_str(), f.c_str()), 0);
            }},
           {"shorter than what was staged", [](const std::string& f) { ASSERT_EQ(::truncate(f.c_str(), 1 << 20), 0); }},
           {"rewritten in place at another time", [](const std::string& f) {
              // Copying other bytes in through an open descriptor, with no truncation, keeps both
              // the inode and the 12 MiB length, which leaves the modification time as the only
              // sign of the change.
              testing::TempDir scratch;
              const std::string other = scratch.join("other");
              testing::write_pattern(other, 12 << 20, 9);
              auto from = platform::read_file(other);
              auto fd = platform::open_file(f, O_WRONLY);
              ASSERT_TRUE(from.ok() && fd.ok());
              ASSERT_TRUE(platform::write_all(fd->get(), *from, f).ok());
              // Set by hand so the test does not rest on the clock's resolution; UTIME_OMIT leaves
              // the access time as it is.
              struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
              ASSERT_EQ(::futimens(fd->get(), later), 0);
            }},
       }) {
    SaveDrive d;
    const std::string file = d.staged("a.bin");
    ASSERT_GT(staged_and_stamped(d, file), 0u) << c.what;
    const uint64_t held = pending_rows(d);
    ASSERT_GT(held, 0u) << c.what;
    c.change(file);
    testing::StderrCapture err;
    d.open();
    EXPECT_FALSE(session_in(*d.drive, 5)) << c.what;
    EXPECT_EQ(err.count("kept"), 0u) << c.what;
    EXPECT_EQ(err.count("Photos: released " + std::to_string(held) +
                        " objects held by staging sessions from before this start"),
              1u)
        << c.what << "\n"
        << err.text();
    EXPECT_EQ(pending_rows(d), 0u) << c.what;
  }
}

// The session has staged successfully before the error is handed in, so it has rows to release in
// both rounds; the error's kind alone decides whether the give-back line appears.
TEST(GiveBack, OnlyASpaceRefusalDropsWhatTheSessionStagedAndEitherWayTheSessionIsRetired) {
  for (const bool space : {false, true}) {
    SaveDrive d;
    const std::string file = d.staged("g.bin");
    testing::write_pattern(file, 6 << 20);
    ASSERT_GT(end_in(d.call(stage, SaveDrive::stage_body(9, 0, 6 << 20, file))), 0u);
    const cache::CacheError refusal =
        space ? cache::CacheError(cache::CacheError::DiskFull{1, 0, 0, 0, true})
              : cache::CacheError(IoError::other("read of the copy failed"));
    testing::StderrCapture err;
    give_back(*d.drive, 9, &refusal, "a stage failed");
    EXPECT_FALSE(session_in(*d.drive, 9)) << space;
    EXPECT_EQ(pending_rows(d), 0u) << space;
    EXPECT_EQ(err.count("Photos: staging session 0x9 retired (a stage failed); released "), 1u) << err.text();
    // What it staged was 6 MiB less the held-back chunk: rounded up, 6 MB.
    EXPECT_EQ(err.count("Photos: staging session 0x9 was refused for space; gave back 6 MB it had staged"),
              space ? 1u : 0u)
        << err.text();
  }
}

// The idle limit is inclusive: 599 s stays, 600 s goes. Session 3 is an hour idle but locked, so
// the sweep must pass it by.
TEST(SweepSessions, OnlySessionsIdleForTenMinutesAndNotInUseAreRetired) {
  SaveDrive d;
  for (uint64_t id : {1, 2, 3}) {
    const std::string file = d.staged("f" + std::to_string(id));
    testing::write_pattern(file, 4 << 20, id);
    ASSERT_GT(end_in(d.call(stage, SaveDrive::stage_body(id, 0, 4 << 20, file))), 0u);
  }
  const SessionClock::time_point now = SessionClock::now();
  session_in(*d.drive, 1)->state.touched = now - std::chrono::seconds(599);
  session_in(*d.drive, 2)->state.touched = now - std::chrono::seconds(600);
  auto busy = session_in(*d.drive, 3);
  busy->state.touched = now - std::chrono::seconds(3600);
  // Taken before the sweep, since the table no longer leads to session 2 afterwards and its
  // retired mark is still to be read.
  auto session_two = session_in(*d.drive, 2);
  testing::StderrCapture err;
  {
    // This thread holds the lock while it sweeps, so a sweep that waited for a busy session would
    // never return.
    std::lock_guard in_use(busy->lock);
    sweep_sessions(*d.drive, now);
  }
  EXPECT_TRUE(session_in(*d.drive, 1));
  EXPECT_FALSE(session_in(*d.drive, 2));
  EXPECT_TRUE(session_in(*d.drive, 3));
  EXPECT_TRUE(session_two->state.retired);
  EXPECT_EQ(err.count("Photos: staging session 0x2 retired (idle for 600 s); released "), 1u) << err.text();
  // A stage of a swept id that does not start at 0 is unknown.
  EXPECT_FALSE(d.call(stage, SaveDrive::stage_body(2, 4, 8, d.staged("f2"))).ok());
}

// Another connection holds the index's write lock for `hold` of this thread's busy time, which
// moves only when the save path pauses between two attempts: each pause moves it by `step`.
class HeldIndex {
 public:
  HeldIndex(SaveDrive& d, nanoseconds hold, nanoseconds step) : step_(step), until_(clock_ + hold.count()) {
    auto opened = index::Index::open(d.drive->cache->index_path());
    EXPECT_TRUE(opened.ok());
    holder_.emplace(std::move(opened).value());
    // BEGIN IMMEDIATE takes SQLite's write lock at once, with nothing written; other connections
    // can still read.
    EXPECT_TRUE(holder_->conn().exec("BEGIN IMMEDIATE").ok());
    set_busy_time({[this] { return clock_; },
                   [this](nanoseconds) {
                     // With a hold of 400 ms and a step of 100, the fourth pause reaches until_
                     // and commits, so the next attempt finds the lock free. Resetting holder_
                     // keeps later pauses from committing twice.
                     clock_ += step_.count();
                     if (holder_ && clock_ >= until_) {
                       EXPECT_TRUE(holder_->conn().exec("COMMIT").ok());
                       holder_.reset();
                     }
                   }});
  }
  // The hooks point into this object, so they must go before it does. When the wait gave up first,
  // holder_ still has its transaction open here.
  ~HeldIndex() { set_busy_time({}); }
  // Busy time passed since the lock was taken.
  milliseconds waited() const { return std::chrono::duration_cast<milliseconds>(nanoseconds(clock_ - start_)); }

 private:
  static constexpr int64_t start_ = 1'000'000'000'000;
  // Declared before until_, whose initializer reads it.
  int64_t clock_ = start_;
  nanoseconds step_;
  int64_t until_;
  std::optional<index::Index> holder_;
};

// Releasing a session's hold tries the write lock 10 ms at a time and gives up 15 s after its
// first busy attempt, unless a landing's install runs; a wait of 500 ms or more is said, with how
// long it took once it ends.
TEST(Release, ABusyIndexIsWaitedForWithinItsBoundAndALongWaitIsSaid) {
  struct Case {
    milliseconds hold;
    milliseconds step;
    bool install_running;
    bool released;
    milliseconds replied_at;  // busy time when the release ended
  };
  // In steps of 250 ms the 60th pause reaches the 15 s bound, before a 16 s hold ends. A running
  // install lifts the bound, so the 50 s hold is waited out in 200 pauses. The 400 ms wait ends
  // below the 500 ms at which it would be said.
  const Case cases[] = {
      {milliseconds(400), milliseconds(100), false, true, milliseconds(400)},
      {milliseconds(600), milliseconds(100), false, true, milliseconds(600)},
      {std::chrono::seconds(16), milliseconds(250), false, false, std::chrono::seconds(15)},
      {std::chrono::seconds(50), milliseconds(250), true, true, std::chrono::seconds(50)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hold.count()) + " ms held, install running: " + std::to_string(c.install_running));
    SaveDrive d;
    const std::string file = d.staged("r.bin");
    testing::write_pattern(file, 6 << 20);
    ASSERT_GT(end_in(d.call(stage, SaveDrive::stage_body(5, 0, 6 << 20, file))), 0u);
    const uint64_t held = pending_rows(d);
    ASSERT_GT(held, 0u);
    // The counter alone tells the wait that an install runs; no landing takes place here.
    d.drive->installs_running = c.install_running ? 1 : 0;
    testing::StderrCapture err;
    milliseconds waited{};
    {
      HeldIndex lock(d, c.hold, c.step);
      retire(*d.drive, 5, "a test");
      waited = lock.waited();
    }
    d.drive->installs_running = 0;
    EXPECT_EQ(waited, c.replied_at);
    const bool said = c.hold >= milliseconds(500);
    EXPECT_EQ(err.count("Photos: releasing staging session 0x5's hold waits for the index's write lock (a landing's "
                        "install holds it)"),
              said ? 1u : 0u)
        << err.text();
    EXPECT_EQ(err.count("Photos: staging session 0x5's hold released after waiting " +
                        std::to_string(c.hold.count()) + " ms for the index's write lock"),
              said && c.released ? 1u : 0u)
        << err.text();
    if (c.released) {
      EXPECT_EQ(err.count("Photos: staging session 0x5 retired (a test); released " + std::to_string(held) +
                          " held objects"),
                1u)
          << err.text();
      EXPECT_EQ(pending_rows(d), 0u);
    } else {
      EXPECT_EQ(err.count("Photos: staging session 0x5 retired (a test), but releasing its hold failed: "), 1u)
          << err.text();
      EXPECT_EQ(pending_rows(d), held) << "the rows stay for the next open to release";
    }
  }
}

// A stage that finds the write lock held waits 15 s for it, then gives the session back. Its claim
// never landed, so the session holds nothing and its release answers from a read, without
// waiting for the lock a second time: the error reply comes after the stage's own wait, however
// long the lock is held.
TEST(Release, AStageThatMeetsAHeldIndexAnswersItsErrorWithinTheBoundsOfItsTwoWaits) {
  // Both holds outlast the stage's 15 s bound, so an equal reply time shows that the length of the
  // hold does not matter. A second full wait in the release would bring the 50 s case to 30 s.
  struct Case {
    std::chrono::seconds hold;
    milliseconds replied_at;
  };
  for (const Case& c : {Case{std::chrono::seconds(16), std::chrono::seconds(15)},
                        Case{std::chrono::seconds(50), std::chrono::seconds(15)}}) {
    SCOPED_TRACE(std::to_string(c.hold.count()) + " s held");
    SaveDrive d;
    const std::string file = d.staged("h.bin");
    testing::write_pattern(file, 6 << 20);
    testing::StderrCapture err;
    milliseconds waited{};
    // Starts out as a success, so the failure expected below can only come from the call.
    wire::OpResult reply = wire::Bytes{};
    {
      HeldIndex lock(d, c.hold, milliseconds(250));
      reply = d.call(stage, SaveDrive::stage_body(7, 0, 6 << 20, file));
      waited = lock.waited();
    }
    EXPECT_FALSE(reply.ok());
    EXPECT_EQ(waited, c.replied_at);
    EXPECT_FALSE(session_in(*d.drive, 7));
    EXPECT_EQ(err.count("Photos: staging session 0x7 waits for the index's write lock (another claim or a landing's "
                        "install holds it)"),
              1u)
        << err.text();
    EXPECT_EQ(err.count("Photos: releasing staging session 0x7's hold waits for the index's write lock"), 0u)
        << err.text();
    EXPECT_EQ(err.count("Photos: staging session 0x7 retired (a stage failed); released 0 held objects"), 1u)
        << err.text();
    EXPECT_EQ(err.count("Photos: staging session 0x7 retired (a stage failed), but releasing its hold failed: "), 0u)
        << err.text();
    EXPECT_EQ(pending_rows(d), 0u) << "nothing of the failed stage is held";
  }
}

}  // namespace
}  // namespace pelk::service
