// A share's scratch copies: how they are named and refused, what the saving flag tells the
// open-file reports, withdrawing a promise, the eject mark, the pre-staging task at the end, and
// the registration of a file's one writer.
#include "smb/adapter/scratch/scratch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "daemon/service/serve/wire/body.h"
#include "smb/adapter/link/daemon.h"
#include "smb/adapter/scratch/make_safe.h"
#include "smb/adapter/scratch/scratch_fixture.h"
#include "smb/adapter/scratch/writing.h"
#include "testing/log_capture.h"

namespace pelk::smb::adapter {
namespace {

using namespace testing_scratch;

constexpr std::string_view kRefused =
    "pelkos-smb: REFUSED a write to notes.txt: this share does not know which drive it serves yet, and a save it "
    "took could not be placed on the right drive; writes are refused until it does (said once)";

class ScratchPoolTest : public PoolTest {};

TEST_F(ScratchPoolTest, CopiesAreNamedByProcessAndNumberFromZero) {
  auto first = copy();
  auto second = copy();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->path(), folder + "/" + pid_text() + "-0.part");
  EXPECT_EQ(second->path(), folder + "/" + pid_text() + "-1.part");
  EXPECT_EQ(first->recovery(), recovery);
  EXPECT_EQ(first->drive(), kDrive);
  EXPECT_EQ(first->name(), "report.txt");
  EXPECT_EQ(first->parent(), 5u);
  EXPECT_NE(first->stager()->lock()->session, second->stager()->lock()->session);

  // Another share's pool counts from 0 in its own folder.
  const std::string other_folder = make_folder(tmp.join("other"));
  ScratchPool other(other_folder, drive_cell(kDrive));
  auto third = other.create(1, "x");
  ASSERT_TRUE(third.ok());
  EXPECT_EQ((*third)->path(), other_folder + "/" + pid_text() + "-0.part");
}

TEST_F(ScratchPoolTest, ANameLeftByAnEarlierRunIsNeverWrittenOverAndTheSaveTakesTheNext) {
  const std::string earlier = folder + "/" + pid_text() + "-0.part";
  tmp.write("jkmnpqrs/" + pid_text() + "-0.part", "an earlier run's only copy");
  // The save is not failed for the name an earlier run with this process id left: it takes the next.
  auto made = pool.create(5, "a");
  ASSERT_TRUE(made.ok());
  EXPECT_EQ((*made)->path(), folder + "/" + pid_text() + "-1.part");
  EXPECT_EQ(read(earlier), "an earlier run's only copy");
  auto next = pool.create(5, "a");
  ASSERT_TRUE(next.ok());
  EXPECT_EQ((*next)->path(), folder + "/" + pid_text() + "-2.part");
}

TEST_F(ScratchPoolTest, AShareWithoutItsDriveRefusesEveryWriteAndSaysSoOncePerProcess) {
  auto cell = drive_cell("");
  ScratchPool first(folder, cell);
  const std::string other_folder = make_folder(tmp.join("other"));
  ScratchPool second(other_folder, drive_cell(""));
  testing::StderrCapture err;

  auto refused = first.create(1, "notes.txt");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), SmbError(SmbError::AccessDenied));
  EXPECT_EQ(err.lines(), std::vector<std::string>{std::string(kRefused)});

  auto again = second.create(1, "other.txt");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), SmbError(SmbError::AccessDenied));
  EXPECT_EQ(err.lines().size(), 1u) << err.text();
  EXPECT_TRUE(names_in(folder).empty());
  EXPECT_TRUE(names_in(other_folder).empty());

  // Once the share learns its drive, writes are taken.
  cell->set(std::string(kDrive));
  auto taken = first.create(1, "notes.txt");
  ASSERT_TRUE(taken.ok());
  EXPECT_EQ((*taken)->drive(), kDrive);
}

// The modes the open-file reports hold for each file, from a full report body.
std::map<uint64_t, uint8_t> reported_modes(Opens& opens) {
  const std::vector<uint8_t> bytes = opens.body(true);
  wire::Body body(bytes);
  (void)body.u64();
  std::map<uint64_t, uint8_t> out;
  const uint32_t n = body.u32().value();
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t file = body.u64().value();
    const uint8_t mode = body.u8().value();
    (void)body.u64();
    if (mode != 0) out[file] = mode;
  }
  return out;
}

TEST_F(ScratchPoolTest, TheSavingModeFollowsTheOwedFlagOncePerChange) {
  auto opens = Opens::make("/nowhere.sock", std::nullopt);
  auto s = copy();
  s->opens = opens;
  s->set_dirty(true);
  s->set_dirty(true);
  EXPECT_TRUE(s->owed && s->told_saving);
  EXPECT_EQ(reported_modes(*opens), (std::map<uint64_t, uint8_t>{{42, kOpenSaving}}));
  // Told once, so one change off ends it.
  s->set_dirty(false);
  EXPECT_FALSE(s->owed || s->told_saving);
  EXPECT_TRUE(reported_modes(*opens).empty());

  // The end of the copy takes the saving mode back too.
  s->set_dirty(true);
  s.reset();
  EXPECT_TRUE(reported_modes(*opens).empty());
}

TEST_F(ScratchPoolTest, WithoutOpenFileReportsOnlyTheOwedFlagMoves) {
  auto s = copy();
  s->set_dirty(true);
  EXPECT_TRUE(s->owed);
  EXPECT_FALSE(s->told_saving);
  s->set_dirty(false);
}

TEST_F(ScratchPoolTest, UnpromiseRemovesTheIntentAndATryThatFailsIsKeptForTheNext) {
  auto s = copy();
  ASSERT_TRUE(make_safe(*s, false).ok());
  const std::string land = intent_path(s->path());
  ASSERT_TRUE(exists(land));

  ASSERT_TRUE(s->unpromise().ok());
  EXPECT_FALSE(s->intent_written);
  EXPECT_FALSE(exists(land));
  // Nothing promised: nothing to do.
  EXPECT_TRUE(s->unpromise().ok());

  // A ".land" that cannot be removed (here a folder with something in it) stays promised.
  ASSERT_TRUE(make_safe(*s, false).ok());
  ASSERT_EQ(::unlink(land.c_str()), 0);
  std::filesystem::create_directories(land + "/in-the-way");
  auto failed = s->unpromise();
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().text.find(land), std::string::npos) << failed.error().text;
  EXPECT_TRUE(s->intent_written);
  std::filesystem::remove_all(land);
  // The next write's try goes through.
  EXPECT_TRUE(s->unpromise().ok());
  EXPECT_FALSE(s->intent_written);
}

TEST_F(ScratchPoolTest, TheEjectMarkHoldsWhileFreshAndAStaleOneIsRemoved) {
  constexpr int64_t kNow = 1'800'000'000'000;  // milliseconds since 1970
  struct Case {
    const char* what;
    int64_t mark_age_ms;  // the mark's age at kNow; negative: in the future
    bool holds;
    bool mark_stays;
  };
  const Case cases[] = {
      {"4 s old", 4000, true, true},
      {"just under 5 s old", 4999, true, true},
      {"5 s old", 5000, false, false},
      {"6 s old", 6000, false, false},
      {"an hour in the future", -3'600'000, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Share here;
    auto s = here.copy();
    s->owed = true;
    const std::string mark = here.tmp.write("jkmnpqrs/.ejecting", "");
    const int64_t at = kNow - c.mark_age_ms;
    const struct timespec times[2] = {{at / 1000, (at % 1000) * 1'000'000}, {at / 1000, (at % 1000) * 1'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, mark.c_str(), times, 0), 0);
    EXPECT_EQ(s->under_eject_mark([] { return kNow; }), c.holds);
    EXPECT_EQ(exists(mark), c.mark_stays);
    s->owed = false;
  }
}

TEST_F(ScratchPoolTest, OnlyAnOwedSaveWithoutAnIntentLooksForTheEjectMark) {
  constexpr int64_t kNow = 1'800'000'000'000;
  auto s = copy();
  // No mark at all.
  s->owed = true;
  EXPECT_FALSE(s->under_eject_mark([] { return kNow; }));

  // A stale mark that is not even looked at stays where it is.
  const std::string mark = tmp.write("jkmnpqrs/.ejecting", "");
  const struct timespec stale[2] = {{0, 0}, {0, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, mark.c_str(), stale, 0), 0);
  s->owed = false;
  EXPECT_FALSE(s->under_eject_mark([] { return kNow; }));
  s->owed = true;
  s->intent_written = true;
  EXPECT_FALSE(s->under_eject_mark([] { return kNow; }));
  EXPECT_TRUE(exists(mark));
  s->owed = false;
  s->intent_written = false;
}

class RecordingPreStaging : public PreStaging {
 public:
  explicit RecordingPreStaging(std::shared_ptr<std::atomic<int>> aborts) : aborts_(std::move(aborts)) {}
  void abort() override { aborts_->fetch_add(1); }
  bool finished() const override { return false; }
  asio::awaitable<void> ended() override { co_return; }

 private:
  std::shared_ptr<std::atomic<int>> aborts_;
};

TEST_F(ScratchPoolTest, TheEndOfACopyAbortsItsPreStagingTaskThenFinishes) {
  auto aborts = std::make_shared<std::atomic<int>>(0);
  auto s = copy();
  const std::string path = s->path();
  *s->pre_staging.lock() = std::make_shared<RecordingPreStaging>(aborts);
  s.reset();
  EXPECT_EQ(aborts->load(), 1);
  EXPECT_FALSE(exists(path));
}

TEST_F(ScratchPoolTest, AnOlderWritersEndLeavesTheNewerWritersEntry) {
  auto link = Daemon::at("/nowhere.sock");
  auto older = copy();
  auto newer = copy();
  auto entry = [&]() -> std::optional<OpenWriter> {
    auto writers = link->open_writers().lock();
    auto it = writers->find(42);
    if (it == writers->end()) return std::nullopt;
    return it->second;
  };

  std::optional<Writing> first = Writing::register_writer(link, 42, *older);
  ASSERT_TRUE(entry());
  EXPECT_EQ(entry()->scratch_path, older->path());
  EXPECT_EQ(entry()->dirty, older->dirty());

  std::optional<Writing> second = Writing::register_writer(link, 42, *newer);
  EXPECT_EQ(entry()->scratch_path, newer->path());
  first.reset();
  ASSERT_TRUE(entry());
  EXPECT_EQ(entry()->scratch_path, newer->path());
  EXPECT_EQ(entry()->dirty, newer->dirty());

  // A registration moved into the copy ends with it.
  newer->writing = std::move(second);
  second.reset();
  ASSERT_TRUE(entry());
  newer.reset();
  EXPECT_FALSE(entry());
}

}  // namespace
}  // namespace pelk::smb::adapter
