// The watcher of a pass: what it says while nothing lands, on a clock the test moves.
#include "daemon/service/write/upload/watch_owed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "testing/eventually.h"
#include "testing/log_capture.h"

namespace pelk::service::upload {
namespace {

// Each case moves the clock once and expects one line. The 59 s and 60 s cases sit on either side
// of the switch from packing to stalled; with an upload in flight the backend reason is chosen
// whatever the quiet.
TEST(WatchOwed, APassWhereNothingLandsIsSaidWithWhyNothingMoves) {
  struct Case {
    uint64_t in_flight;
    int64_t quiet;  // seconds on the test's clock
    const char* said;
  };
  const Case cases[] = {
      {1, 3,
       "up: 15 MB owed and not shipped: nothing has landed for 3s and the upload is still waiting on the backend"},
      {0, 59,
       "up: 15 MB owed and not shipped: nothing has landed for 59s and no upload is under way, this Mac is "
       "still packing it"},
      {0, 60,
       "up: 15 MB owed and not shipped: nothing has landed for 60s and no upload is under way, and packing on "
       "this Mac has run so far past its cost that it looks stalled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    testing::StderrCapture err;
    std::atomic<int64_t> clock{1'000'000'000'000};
    std::atomic<uint64_t> looks{0};
    auto now = [&] {
      looks++;
      return Instant(std::chrono::nanoseconds(clock.load()));
    };
    PassCounters pass;
    // The 5 odd bytes vanish in the shift by 20, so the line says 15 MB.
    pass.owed = 15 * 1048576 + 5;
    pass.in_flight = c.in_flight;
    SharedOwed tracker;
    std::thread watcher([&] { watch_owed(pass, tracker, "up", now); });
    // The clock may move only after the watcher has read its start: a start taken after the jump
    // would measure zero quiet, and the line would never come.
    ASSERT_TRUE(testing::eventually([&] { return looks.load() >= 1; })) << "the watcher took its start";
    clock += std::chrono::nanoseconds(std::chrono::seconds(c.quiet)).count();
    EXPECT_TRUE(testing::eventually([&] { return err.count(c.said) == 1; })) << err.text();
    pass.end();
    watcher.join();
    EXPECT_EQ(err.count("owed and not shipped"), 1u) << "the tracker holds the next line back for 2 s";
  }
}

// The two steps add up to 3.8 s, past the 2 s threshold, so silence shows that the landing
// restarted the measure; each stretch alone is 1.9 s, which counts as 1.
TEST(WatchOwed, ALandingStartsTheQuietOverAndSilencesTheLine) {
  testing::StderrCapture err;
  std::atomic<int64_t> clock{1'000'000'000'000};
  std::atomic<uint64_t> looks{0};
  auto now = [&] {
    looks++;
    return Instant(std::chrono::nanoseconds(clock.load()));
  };
  PassCounters pass;
  pass.owed = 16 * 1048576;
  SharedOwed tracker;
  std::thread watcher([&] { watch_owed(pass, tracker, "up", now); });
  clock += 1'900'000'000;
  pass.landed = 1;  // lands just before 2 s of quiet: the quiet is measured from here
  const uint64_t seen = looks.load();
  ASSERT_TRUE(testing::eventually([&] { return looks.load() >= seen + 1; }));
  clock += 1'900'000'000;
  const uint64_t later = looks.load();
  // Two looks, because the first may be the restart's own clock reading, which tests no quiet.
  ASSERT_TRUE(testing::eventually([&] { return looks.load() >= later + 2; }));
  pass.end();
  // The join lets the watcher finish its last turn before the output is counted.
  watcher.join();
  EXPECT_EQ(err.count("owed and not shipped"), 0u) << err.text();
}

}  // namespace
}  // namespace pelk::service::upload
