// The check after a relaunch that followed a swap, over a scripted drive list, scripted probes, a
// daemon log of the test's and a clock the test moves: what it waits for, what it says at each of
// its ends, and the refusal of a newer index after a swap back.
#include "app/updates/remount_check.h"

#include <gtest/gtest.h>

#include <mutex>

#include "app/spine/mounting/testing/manual_clock.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::app::updates {
namespace {

using mounting::MountLiveness::Outcome;
using mounting::testing::spinUntil;
using Map = std::map<std::string, std::string>;

// Holds everything the scripted world reads, so a test sets up drives and probes, runs check() and
// then inspects the lines, the probed paths and the time taken.
class RemountCheck : public ::testing::Test {
 protected:
  void SetUp() override { mounting::testing::guiApp(); }

  // Starts the check and moves the clock a second at a time, calling `at` with the seconds gone
  // before each pass, until the verdict comes.
  std::string check(const SwapMarker& marker, std::function<void(int64_t seconds)> at = {}) {
    RemountWorld w;
    // Hands out a copy of the current list at each call, which is how a change made by `at`
    // reaches a later pass.
    w.drives = [this] { return drives; };
    w.probe = [this](const std::string& path) {
      // The probes run at the same time on several threads and all append to `probed`.
      std::lock_guard hold(lock);
      probed.push_back(path);
      auto it = probes.find(path);
      // A path without a script answers, so a test lists only the drives that should fail.
      return it == probes.end() ? Outcome::answered(900) : it->second;
    };
    w.daemonLog = logPath;
    w.clock = clock;
    w.addLine = [this](const std::string& line) { lines.push_back(line); };
    std::optional<std::string> status;
    QObject context;
    const int64_t from = clock->nowMs();
    if (at) at(0);
    checkRemountAfterSwap(std::move(w), marker, "Updated to 1.5", &context, [&](std::string s) { status = s; });
    while (!status) {
      // Work off the GUI thread takes real time, so the clock is moved only once a sleep is
      // pending; a verdict ends the wait too.
      if (!spinUntil([&] { return status.has_value() || clock->sleeping() > 0; })) break;
      if (status) break;
      // Jumps exactly to the next wake-up, so the 60 s of a timeout pass without real waiting.
      clock->advance(clock->untilNextMs());
      if (at) at((clock->nowMs() - from) / 1000);
    }
    EXPECT_TRUE(status.has_value());
    took = (clock->nowMs() - from) / 1000;
    // A missing verdict has already failed the expectation above; the empty string lets the caller
    // go on to its own comparisons.
    return status.value_or("");
  }
  static ListedDrive up(const std::string& id, const std::string& share) { return {id, share, "/run/pelk/" + id}; }
  static ListedDrive down(const std::string& id, const std::string& share) { return {id, share, std::nullopt}; }

  std::shared_ptr<mounting::testing::ManualClock> clock = std::make_shared<mounting::testing::ManualClock>();
  pelk::testing::TempDir dir{"remount"};
  std::string logPath = dir.path() + "/daemon.log";
  std::vector<ListedDrive> drives;
  std::mutex lock;
  std::map<std::string, Outcome> probes;
  std::vector<std::string> probed;
  std::vector<std::string> lines;
  // Seconds on the manual clock from start to verdict, not real time.
  int64_t took = 0;
};

TEST_F(RemountCheck, NothingEjectedEndsAtOnce) {
  drives = {up("a", "Work")};
  SwapMarker marker{"1.4"};
  // An empty record, unlike none at all, means nothing is expected. The mounted drive in the list
  // is neither waited for nor probed.
  marker.ejected = Map{};
  EXPECT_EQ(check(marker), "Updated to 1.5");
  EXPECT_EQ(lines, std::vector<std::string>{"remount: ok -- no drive had been ejected"});
  EXPECT_EQ(took, 0);
  EXPECT_TRUE(probed.empty());
}

TEST_F(RemountCheck, WithoutARecordAnEmptyListKeepsItWaitingToTheEnd) {
  // With neither a record nor a listed drive no pass can decide anything, so `missing` stays empty
  // and the log line says that no drive was listed.
  EXPECT_EQ(check(SwapMarker{"1.4"}), "Updated to 1.5, but a drive did not come back. Press Mount, or see the log.");
  EXPECT_EQ(lines, std::vector<std::string>{"remount: FAILED -- no drive was listed 60 s after the swap"});
  EXPECT_EQ(took, 60);
}

TEST_F(RemountCheck, OnlyTheDriveThatNeverCameBackIsNamed) {
  SwapMarker marker{"1.4"};
  marker.ejected = Map{{"a", "Work"}, {"b", "Design"}};
  // Both drives start unmounted. Work comes up from the third second on, so later passes drop it
  // from `missing` and only Design is left at the deadline.
  drives = {down("a", "Work"), down("b", "Design")};
  const auto status = check(marker, [&](int64_t s) {
    if (s >= 3) drives[0] = up("a", "Work");
  });
  EXPECT_EQ(status, "Updated to 1.5, but a drive did not come back. Press Mount, or see the log.");
  EXPECT_EQ(lines, std::vector<std::string>{"remount: FAILED -- Design not mounted 60 s after the swap"});
}

TEST_F(RemountCheck, EveryDriveBackIsAskedAndOneSilentFailsTheWhole) {
  SwapMarker marker{"1.4"};
  marker.ejected = Map{{"a", "Work"}, {"b", "Design"}, {"c", "Archive"}};
  // The fourth drive is mounted but not in the record, so it must show up neither in the log line
  // nor among the probes.
  drives = {up("a", "Work"), up("b", "Design"), up("c", "Archive"), up("d", "Not ejected")};
  EXPECT_EQ(check(marker), "Updated to 1.5; drive back");
  // The record in ID order would give Work, Design, Archive; the expected line proves the sort by
  // share name.
  EXPECT_EQ(lines, std::vector<std::string>{"remount: ok -- Archive, Design, Work mounted and answering"});
  // Checked before the second run, because `probed` is not cleared between the two.
  EXPECT_EQ(probed.size(), 3u) << "a drive the old build did not eject is not asked";

  lines.clear();
  // Work still answers; a silent drive and a probe that could not run both count as failures, and
  // each gives its own reason in the line.
  probes = {{"/run/pelk/b", Outcome::silent(5)}, {"/run/pelk/c", Outcome::cannotRun("no stat")}};
  EXPECT_EQ(check(marker), "Updated to 1.5, but a drive is not answering. See the log.");
  EXPECT_EQ(lines, std::vector<std::string>{"remount: FAILED -- mounted, but Archive: Could not check the mount (no "
                                            "stat); Design: Mount did not answer in 5 s"});
}

TEST_F(RemountCheck, AfterASwapBackARefusalSinceTheMarkIsShown) {
  // Two refusals in one log: Old lies before the mark and Design after it, so the names shown tell
  // where reading began.
  const std::string before = "pelkos-daemon: Old: NOT SERVED [index]: index.sqlite was written by a newer PELK Drive\n";
  const std::string after =
      "pelkos-daemon: Design: NOT SERVED [index]: index.sqlite was written by a newer PELK Drive (schema 12)\n";
  ASSERT_TRUE(platform::replace_file(logPath, before + after).ok());
  SwapMarker marker{"1.5"};
  marker.previous = true;
  marker.ejected = Map{{"b", "Design"}};
  drives = {down("b", "Design")};
  // The first mark is the length of `before`, which leaves only Design. The second, 1048576, is
  // far past the end of this short log, so both names come back, though Old was never an expected
  // drive.
  const struct {
    const char* name;
    std::optional<int64_t> mark;
    std::string status;
  } cases[] = {
      {"from the mark", static_cast<int64_t>(before.size()), newerIndexMessage("Updated to 1.5", {"Design"})},
      {"a mark past the end reads the whole log", 1 << 20, newerIndexMessage("Updated to 1.5", {"Old", "Design"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lines.clear();
    marker.logMark = c.mark;
    EXPECT_EQ(check(marker), c.status);
    // The second line is the refusal; a timeout without one writes a single line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "remount: FAILED -- Design not mounted 60 s after the swap");
  }
  // Not a swap back: the log is not read.
  marker.previous = false;
  // The log still holds the refusals here, so the plain fallback shows that `previous` alone
  // decides whether they are looked for.
  EXPECT_EQ(check(marker), "Updated to 1.5, but a drive did not come back. Press Mount, or see the log.");
  // A log that cannot be read names nobody.
  EXPECT_TRUE(refusedSinceMark(dir.path() + "/none.log", 0).empty());
}

}  // namespace
}  // namespace pelk::app::updates
