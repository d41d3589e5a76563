#include "daemon/service/write/opens/opens.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelk::service::opens {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr uint8_t kRead = 0x01;
constexpr uint8_t kWrite = kOpenForWriting;
constexpr uint8_t kSave = kSaveUnderWay;
constexpr uint64_t kOpenedMs = 1'765'000'000'000;

FileHold held(uint64_t file, uint8_t mode, uint64_t since = 100) { return {file, {since, mode}}; }

// A registry made at t0; the tests move "now" by hand.
class OpensTest : public ::testing::Test {
 protected:
  const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1000);
  Opens opens{kOpenedMs, t0};

  bool report(uint64_t session, std::vector<FileHold> entries, Clock::time_point at, uint64_t connection = 1) {
    auto changed = opens.report(session, connection, entries, at);
    EXPECT_TRUE(changed.ok()) << (changed.ok() ? "" : changed.error());
    return changed.ok() && *changed;
  }
};

TEST_F(OpensTest, ReportsChangeTheVersionOnlyWhenWhoHoldsWhatChanges) {
  struct Step {
    const char* what;
    std::vector<FileHold> entries;
    bool changed;
  };
  const std::vector<Step> steps = {
      {"an empty report from a new session", {}, false},
      {"a first file", {held(7, kRead)}, true},
      {"the same hold again", {held(7, kRead)}, false},
      {"a new mode", {held(7, kRead | kWrite)}, true},
      {"a new since", {held(7, kRead | kWrite, 200)}, true},
      {"mode 0 of a file it does not hold", {held(8, 0)}, false},
      {"mode 0 of the held file", {held(7, 0)}, true},
      {"the same drop again", {held(7, 0)}, false},
      {"a file held and dropped in one report", {held(9, kRead), held(9, 0)}, true},
  };
  uint64_t version = kOpenedMs;
  EXPECT_EQ(opens.version(), version);
  for (const Step& step : steps) {
    EXPECT_EQ(report(0x2a, step.entries, t0), step.changed) << step.what;
    if (step.changed) ++version;
    EXPECT_EQ(opens.version(), version) << step.what;
  }
  // The session that came to hold nothing, and never said how busy it is, is gone.
  EXPECT_TRUE(opens.holders(7, t0).empty());
  EXPECT_TRUE(opens.holders(9, t0).empty());
}

TEST_F(OpensTest, ASessionHoldsAtMostTheCapAndAReportOverItAppliesNothing) {
  std::vector<FileHold> all;
  for (uint64_t f = 1; f <= kSessionFileCap; ++f) all.push_back(held(f, kRead));
  ASSERT_TRUE(report(0x2a, all, t0));
  const uint64_t version = opens.version();

  // Holding the cap, the session can still change what it holds.
  EXPECT_TRUE(report(0x2a, {held(1, kWrite)}, t0));

  // One more file is refused, and the mode change and drop in the same report are not applied.
  auto over = opens.report(0x2a, 1, {held(2, kWrite), held(3, 0), held(kSessionFileCap + 1, kRead)}, t0);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), "session 0x2a would hold 65537 files; the cap is 65536");
  EXPECT_EQ(opens.version(), version + 1);
  EXPECT_EQ(opens.holders(2, t0), (std::vector<SessionHold>{{0x2a, {100, kRead}}}));
  EXPECT_EQ(opens.holders(3, t0).size(), 1u);
  EXPECT_TRUE(opens.holders(kSessionFileCap + 1, t0).empty());

  // Drops in the same report do not make room: the count is what the session holds now plus the
  // new files the report names.
  auto swap = opens.report(0x2a, 1, {held(3, 0), held(kSessionFileCap + 2, kRead)}, t0);
  ASSERT_FALSE(swap.ok());
  EXPECT_EQ(swap.error(), "session 0x2a would hold 65537 files; the cap is 65536");
}

// Each session may hold the file cap, so the sessions themselves are capped: per connection and
// in all. A session already there reports on; a silent one makes room once it has expired.
TEST_F(OpensTest, NewSessionsBeyondTheConnectionAndRegistryCapsAreRefusedAndApplyNothing) {
  for (uint64_t s = 1; s <= kConnectionSessionCap; ++s) ASSERT_TRUE(report(s, {held(s, kRead)}, t0, /*connection=*/7));
  auto refused = opens.report(100, 7, {held(100, kRead)}, t0);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "connection 7 would hold 9 report sessions; the cap is 8");
  EXPECT_TRUE(opens.holders(100, t0).empty());
  EXPECT_TRUE(report(1, {held(101, kRead)}, t0, 7));  // a session already there reports on

  for (uint64_t s = 9; s <= kSessionCap; ++s) ASSERT_TRUE(report(s, {held(s, kRead)}, t0 + seconds(10), /*connection=*/s));
  const uint64_t version = opens.version();
  auto full = opens.report(200, 200, {held(200, kRead)}, t0 + seconds(10));
  ASSERT_FALSE(full.ok());
  EXPECT_EQ(full.error(), "the drive would hold 17 report sessions; the cap is 16");
  EXPECT_EQ(opens.version(), version);

  // Thirty seconds after connection 7's sessions last reported they are gone, and new ones fit.
  EXPECT_TRUE(report(200, {held(200, kRead)}, t0 + seconds(30), 200));
  EXPECT_EQ(opens.holders(200, t0 + seconds(30)).size(), 1u);
  EXPECT_TRUE(opens.holders(1, t0 + seconds(30)).empty());
}

TEST_F(OpensTest, ASilentSessionExpiresAfterThirtySecondsAndTheVersionMovesOn) {
  report(0x10, {held(5, kWrite | kSave)}, t0);
  opens.report_activity(0x10, 1, 0, 250, t0);
  const uint64_t version = opens.version();
  const Clock::time_point almost = t0 + seconds(30) - milliseconds(1);
  EXPECT_EQ(opens.holders(5, almost).size(), 1u);
  EXPECT_EQ(opens.writing(almost).size(), 1u);
  EXPECT_EQ(opens.saving(almost).size(), 1u);
  EXPECT_TRUE(opens.activity(almost).has_value());
  EXPECT_EQ(opens.version(), version);

  const Clock::time_point gone = t0 + seconds(30);
  EXPECT_TRUE(opens.holders(5, gone).empty());
  EXPECT_EQ(opens.version(), version + 1);
  EXPECT_TRUE(opens.writing(gone).empty());
  EXPECT_TRUE(opens.saving(gone).empty());
  EXPECT_FALSE(opens.activity(gone).has_value());
  EXPECT_EQ(opens.version(), version + 1);
}

TEST_F(OpensTest, AReportKeepsItsSessionAliveAndAnActivityReportDoesNotChangeTheVersion) {
  report(0x10, {held(5, kRead)}, t0);
  const uint64_t version = opens.version();
  opens.report_activity(0x10, 1, 2, 0, t0 + seconds(20));
  EXPECT_EQ(opens.version(), version);
  EXPECT_EQ(opens.holders(5, t0 + seconds(49)).size(), 1u);
  EXPECT_TRUE(opens.holders(5, t0 + seconds(50)).empty());
}

TEST_F(OpensTest, EndingASessionFollowsItsLatestConnection) {
  report(0x10, {held(5, kWrite), held(6, kRead)}, t0, /*connection=*/1);
  report(0x10, {}, t0, /*connection=*/2);  // its reporter came back over another connection
  const uint64_t version = opens.version();
  opens.end(0x10, 1, t0);
  EXPECT_EQ(opens.holders(5, t0).size(), 1u);
  EXPECT_EQ(opens.version(), version);

  opens.end(0x10, 2, t0);
  EXPECT_TRUE(opens.holders(5, t0).empty());
  EXPECT_EQ(opens.version(), version + 1);
}

TEST_F(OpensTest, MayWriteIsGivenToHoldersForWritingToRecentlyEndedWritersAndDuringTheOpeningGrace) {
  // Within 30 s of the opening every file may be written; the registry knows nothing yet.
  EXPECT_TRUE(opens.may_write(99, t0 + seconds(29)));
  EXPECT_FALSE(opens.may_write(99, t0 + seconds(30)));

  const Clock::time_point t = t0 + seconds(60);
  report(0x10, {held(5, kWrite), held(6, kRead)}, t);
  report(0x11, {held(7, kRead)}, t);
  EXPECT_TRUE(opens.may_write(5, t));
  EXPECT_FALSE(opens.may_write(6, t));

  // A writer whose connection closed stays writable for 30 s; a reader does not.
  opens.end(0x10, 1, t);
  EXPECT_TRUE(opens.may_write(5, t + seconds(29)));
  EXPECT_FALSE(opens.may_write(6, t + seconds(1)));
  EXPECT_FALSE(opens.may_write(5, t + seconds(30)));

  // A session that expired is not a recently ended writer.
  report(0x12, {held(8, kWrite)}, t);
  EXPECT_FALSE(opens.may_write(8, t + seconds(30)));
}

TEST_F(OpensTest, WritingSavingAndActivityMergeOverSessions) {
  report(0x20, {held(3, kRead, 50), held(4, kWrite | kSave, 400), held(9, kWrite, 90)}, t0);
  report(0x10, {held(3, kWrite, 70), held(4, kSave | 0x40, 300), held(2, kSave, 500)}, t0);
  report(0x30, {held(1, kRead, 10)}, t0);

  // Every file held for writing by someone, by id, with all its holders' modes and earliest since.
  EXPECT_EQ(opens.writing(t0), (std::vector<FileHold>{held(3, kRead | kWrite, 50), held(4, kWrite | kSave | 0x40, 300),
                                                      held(9, kWrite, 90)}));
  // Saves by since, the earliest since among the saving holds.
  std::vector<FileHold> saves = opens.saving(t0);
  ASSERT_EQ(saves.size(), 2u);
  EXPECT_EQ(saves[0].file, 4u);
  EXPECT_EQ(saves[0].hold.since, 300u);
  EXPECT_EQ(saves[1].file, 2u);
  EXPECT_EQ(saves[1].hold.since, 500u);
  // Holders by session id.
  EXPECT_EQ(opens.holders(3, t0), (std::vector<SessionHold>{{0x10, {70, kWrite}}, {0x20, {50, kRead}}}));

  EXPECT_FALSE(opens.activity(t0).has_value());
  opens.report_activity(0x10, 1, 0, 1000, t0);
  opens.report_activity(0x20, 1, 0, 5000, t0 + seconds(1));
  // Idle is the least of each report's idle time plus the time since it.
  ASSERT_TRUE(opens.activity(t0 + seconds(2)).has_value());
  EXPECT_EQ(opens.activity(t0 + seconds(2))->idle_ms, 3000u);
  opens.report_activity(0x30, 1, 3, 0, t0 + seconds(2));
  Activity busy = opens.activity(t0 + seconds(2)).value();
  EXPECT_EQ(busy.in_flight, 3u);
  EXPECT_EQ(busy.idle_ms, 0u);
  // An idle time near the top of the range saturates instead of wrapping.
  Opens far{kOpenedMs, t0};
  far.report_activity(1, 1, 0, UINT64_MAX - 5, t0);
  EXPECT_EQ(far.activity(t0 + seconds(1))->idle_ms, UINT64_MAX);
}

}  // namespace
}  // namespace pelk::service::opens
