#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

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

uint64_t end_in(const wire::OpResult& r) { return testing::staged_end_in(r); }

std::shared_ptr<StagingSession> session_in(const Daemon& d, uint64_t id) {
  std::lock_guard hold(d.sessions->lock);
  auto found = d.sessions->sessions.find(id);
  return found == d.sessions->sessions.end() ? nullptr : found->second;
}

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
  const uint64_t end = end_in(d.call(stage, SaveDrive::stage_body(5, 0, 8 << 20, file)));
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0);
  std::lock_guard hold(d.drive->cache->mu);
  EXPECT_TRUE(d.drive->cache->index
                  .stamp_staged(5, st.st_size, int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec)
                  .ok());
  return end;
}

TEST(ReviveSessions, ASessionWhoseCopyIsUnchangedIsKeptAndStagingGoesOnFromItsEnd) {
  SaveDrive d;
  const std::string file = d.staged("a.bin");
  const uint64_t end = staged_and_stamped(d, file);
  ASSERT_GT(end, 0u);
  testing::StderrCapture err;
  d.open();
  EXPECT_EQ(err.count("Photos: kept 1 staging session(s) from before this start (" + std::to_string(end >> 20) +
                      " MB staged) for the saves the mount resumes"),
            1u)
      << err.text();
  EXPECT_EQ(err.count("released"), 0u);
  auto s = session_in(*d.drive, 5);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->state.staged_end(), end);
  EXPECT_FALSE(s->state.retired);
  EXPECT_GE(end_in(d.call(stage, SaveDrive::stage_body(5, end, 12 << 20, file))), end);
}

TEST(ReviveSessions, ASessionWhoseCopyChangedIsNotRevivedAndItsRowsAreReleased) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> change;
  };
  for (const Case& c : std::vector<Case>{
           {"replaced by another file", [](const std::string& f) {
              const std::string other = f + ".new";
              testing::write_pattern(other, 12 << 20);
              ASSERT_EQ(::rename(other.c_str(), f.c_str()), 0);
            }},
           {"shorter than what was staged", [](const std::string& f) { ASSERT_EQ(::truncate(f.c_str(), 1 << 20), 0); }},
           {"rewritten in place at another time", [](const std::string& f) {
              testing::TempDir scratch;
              const std::string other = scratch.join("other");
              testing::write_pattern(other, 12 << 20, 9);
              auto from = platform::read_file(other);
              auto fd = platform::open_file(f, O_WRONLY);
              ASSERT_TRUE(from.ok() && fd.ok());
              ASSERT_TRUE(platform::write_all(fd->get(), *from, f).ok());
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
  auto session_two = session_in(*d.drive, 2);
  testing::StderrCapture err;
  {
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

}  // namespace
}  // namespace pelk::service
