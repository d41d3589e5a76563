/*
 * Drives RetentionCycle minute by minute with scripted expiry reports and hand-moved clocks. Runs
 * supplies the fake index call, notes the limit and time it was asked with, and reads back the
 * drive's retention record. Between minutes the tests change the next report, the failure or a
 * clock, then compare the limits, the log lines and the record.
 */
#include "daemon/service/workers/upkeep/retention_worker.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/log_capture.h"

namespace pelk::service {
namespace {

constexpr int64_t kSecond = 1'000'000'000;

// One drive's retention cycles against a scripted index: each run answers `next`, or fails with
// `failing`; the clocks move a minute per cycle.
struct Runs {
  // Used for its retention_last record, which the cycle holds by reference.
  Daemon drive;
  int64_t now = 3 * kSecond;
  int64_t wall_ms = 1'700'000'000'123;
  retain::Expiry next;
  std::optional<index::IndexError> failing;
  std::vector<std::optional<uint64_t>> limits;  // what each run was asked for
  std::vector<int64_t> at_secs;

  // The lambdas capture `this`, so a Runs must stay in place while its cycle is used. `next` and
  // `failing` are read at each call, so changing them affects the following minute.
  RetentionCycle cycle() {
    return RetentionCycle(
        "Drive A",
        [this](int64_t now_secs, std::optional<uint64_t> limit) -> index::IndexResult<retain::Expiry> {
          limits.push_back(limit);
          at_secs.push_back(now_secs);
          if (failing) return Err(*failing);
          return next;
        },
        drive.retention_last, [this] { return now; }, [this] { return wall_ms; });
  }
  // Both clocks move before the run, so the first run sees a wall time of 1,700,000,060,123 ms.
  void minute(RetentionCycle& c) {
    now += 60 * kSecond;
    wall_ms += 60'000;
    c.run();
  }
  std::pair<uint64_t, uint32_t> record() {
    std::lock_guard hold(drive.retention_last.lock);
    return {drive.retention_last.value.last_ms, drive.retention_last.value.released};
  }
};

// Run 10 comes exactly 600 seconds after run 0 and is already full, which pins the comparison as
// "at least" and not "more than".
TEST(RetentionCycle, TheFirstRunIsFullAndTheNextFullOneComesTenMinutesAfterIt) {
  Runs runs;
  RetentionCycle c = runs.cycle();
  for (int i = 0; i < 21; ++i) runs.minute(c);
  std::vector<int> full;
  for (size_t i = 0; i < runs.limits.size(); ++i) {
    if (runs.limits[i]) {
      EXPECT_EQ(*runs.limits[i], 1'099'511'627'776u);
      full.push_back(static_cast<int>(i));
    }
  }
  EXPECT_EQ(full, (std::vector<int>{0, 10, 20}));  // at 60 s, 660 s and 1260 s
  // 1,700,000,060,123 ms is passed on as whole seconds, the 123 ms dropped.
  EXPECT_EQ(runs.at_secs.front(), 1'700'000'060);

  // A cycle that comes late (the machine slept) is full as soon as 600 s have passed.
  Runs late;
  RetentionCycle l = late.cycle();
  late.minute(l);
  // With the minute that follows, 605 seconds have passed since the first full run, so the second
  // is full. The third comes 60 seconds after that one and is not, because the ten minutes count
  // from the latest full run.
  late.now += 545 * kSecond;
  late.minute(l);
  late.minute(l);
  EXPECT_EQ(late.limits, (std::vector<std::optional<uint64_t>>{kRetentionBudget, kRetentionBudget, std::nullopt}));
}

// The fake returns the same report whatever limit it is given, so any difference between the first
// two minutes comes from the cycle itself: the budget line appears in both, the held items only in
// the full run.
TEST(RetentionCycle, ARunLogsWhatItDidAndOnlyAFullRunNamesTheItemsItKept) {
  Runs runs;
  runs.next.expired = {"/a", "/b"};
  runs.next.autosave_generations = {"/doc.pages (autosave 3)", "/doc.pages (autosave 4)"};
  runs.next.application_caches = {"/Library/Caches/x"};
  runs.next.held = {{"/big.mov", "some of its bytes are not on the backend yet"}, {"/c", "it has streams"}};
  // The 7 extra bytes show that the excess is rounded down to whole megabytes, here 5.
  runs.next.size_check = retain::SizeCheck{true, 5 * 1'048'576 + 7, 0};
  RetentionCycle c = runs.cycle();
  const std::vector<std::string> every = {
      "pelkos-daemon: Drive A: released 2 retained item(s) at the end of their window",
      "pelkos-daemon: Drive A: coalesced 2 autosave generation(s) older than a day to one per hour, first "
      "/doc.pages (autosave 3)",
      "pelkos-daemon: Drive A: dropped 1 generation(s) of app cache files, which are not versions, first "
      "/Library/Caches/x",
      "pelkos-daemon: Drive A: RETENTION OVER BUDGET by 5 MB of 1024 GB; nothing is released before its window, so "
      "the drive holds (and bills) the overage",
  };
  {
    testing::StderrCapture err;
    runs.minute(c);
    std::vector<std::string> full = every;
    full.push_back(
        "pelkos-daemon: Drive A: kept retained /big.mov past its window or the budget: some of its bytes are not on "
        "the backend yet");
    full.push_back("pelkos-daemon: Drive A: kept retained /c past its window or the budget: it has streams");
    EXPECT_EQ(err.lines(), full);
  }
  {
    testing::StderrCapture err;
    runs.minute(c);
    EXPECT_EQ(err.lines(), every);
  }
  {
    testing::StderrCapture err;
    // An empty report must log nothing, or an idle drive would write a line every minute.
    runs.next = {};
    runs.minute(c);
    EXPECT_EQ(err.text(), "");
  }
}

// What the trash figures report after runs: the end of the last successful run and the items
// released so far, a failed run changing neither.
TEST(RetentionCycle, TheRecordKeepsTheLastSuccessfulRunAndAReleasedCountThatSaturates) {
  Runs runs;
  EXPECT_EQ(runs.record(), (std::pair<uint64_t, uint32_t>{0, 0}));
  RetentionCycle c = runs.cycle();
  runs.next.expired = {"/a", "/b", "/c"};
  runs.minute(c);
  EXPECT_EQ(runs.record(), (std::pair<uint64_t, uint32_t>{1'700'000'060'123, 3}));

  runs.next = {};
  runs.minute(c);  // nothing to do still counts as a run
  EXPECT_EQ(runs.record(), (std::pair<uint64_t, uint32_t>{1'700'000'120'123, 3}));

  runs.failing = index::IndexError(index::IndexError::InUse{"/x", "held"});
  {
    testing::StderrCapture err;
    runs.minute(c);
    EXPECT_EQ(err.lines(), std::vector<std::string>{"pelkos-daemon: Drive A: cannot release retained items: " +
                                                    runs.failing->display()});
  }
  // The wall clock has moved on another minute, yet the record still shows the second run.
  EXPECT_EQ(runs.record(), (std::pair<uint64_t, uint32_t>{1'700'000'120'123, 3}));

  runs.failing.reset();
  {
    std::lock_guard hold(runs.drive.retention_last.lock);
    // One below the 32-bit maximum, so the three items released next would wrap the count to 1 if
    // it were not capped.
    runs.drive.retention_last.value.released = 4'294'967'294u;
  }
  runs.next.expired = {"/a", "/b", "/c"};
  runs.minute(c);
  EXPECT_EQ(runs.record().second, 4'294'967'295u);
  // A further run at the cap must leave the count where it is.
  runs.minute(c);
  EXPECT_EQ(runs.record().second, 4'294'967'295u);

  // After the minute the wall clock reads -5000 ms; both the recorded time and the seconds given
  // to the expiry become 0 rather than a huge unsigned number.
  runs.wall_ms = -65'000;  // a clock before 1970, even after the minute passes
  runs.minute(c);
  EXPECT_EQ(runs.record().first, 0u);
  EXPECT_EQ(runs.at_secs.back(), 0);
}

TEST(RetentionCycle, TheStartLineNamesTheWindowInWholeDays) {
  EXPECT_EQ(retaining_line(2'592'000),
            "retaining deleted and replaced generations for 30 days (PELKOS_RETAIN_DAYS to change it), up to 1024 GB");
  // One second short of a day counts as 0 days; the first 55 characters reach just past the
  // opening bracket.
  EXPECT_EQ(retaining_line(86'399).substr(0, 55), "retaining deleted and replaced generations for 0 days (");
}

}  // namespace
}  // namespace pelk::service
