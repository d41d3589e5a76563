#include "daemon/core/fetch/prefetch/prefetcher.h"

#include <gtest/gtest.h>

#include <vector>

#include "daemon/core/fetch/opening/fake_block_map.h"
#include "testing/log_capture.h"

namespace pelk::prefetch {
namespace {

using namespace std::chrono_literals;
using opening::testing::FakeBlockMap;
using opening::testing::idxs;

constexpr uint64_t MiB = 1'048'576;
const Clock::time_point T0 = Clock::time_point{} + 1h;

// One drive: a prefetcher with the daemon's settings over files of 1 MiB blocks.
struct Drive {
  Drive() : pf(PrefetchConfig::for_cache(64ull << 30)) {
    for (int64_t id : {1, 2, 3}) map.add_file(id, 1024 * MiB, MiB);
  }
  void read(int64_t file, uint64_t offset, uint32_t len = MiB, bool waited = false) {
    now += 10ms;
    pf.observe_request(file, offset, len, waited, now);
  }
  std::vector<BlockRow> plan() {
    auto p = pf.plan(map);
    EXPECT_TRUE(p.ok());
    return p.ok() ? *p : std::vector<BlockRow>{};
  }
  FakeBlockMap map;
  Prefetcher pf;
  Clock::time_point now = T0;
};

TEST(PrefetchConfig, ReserveAndWindowBounds) {
  struct Case {
    PrefetchConfig config;
    uint64_t reserve;
  };
  PrefetchConfig small = PrefetchConfig::for_cache(1 * MiB);  // window ceiling below the floor
  PrefetchConfig one_block = small;
  one_block.min_blocks = 1;  // counts as 2
  const std::vector<Case> cases = {
      {PrefetchConfig::for_cache(64ull << 30), 2 * 268'435'456},
      {PrefetchConfig::for_cache(400 * MiB), 2 * 100 * MiB},
      {small, 2 * 2 * 351'232},
      {one_block, 2 * 2 * 351'232},
  };
  for (const Case& c : cases) EXPECT_EQ(c.config.readahead_reserve(), c.reserve) << c.config.max_window;

  Prefetcher pf(small);
  EXPECT_EQ(pf.cap(), 2u * 351'232);
  EXPECT_EQ(pf.window(), 2.0 * 351'232);
  pf.set_cap(0);
  EXPECT_EQ(pf.cap(), 2u * 351'232);  // never below the floor
}

TEST(PrefetchStreams, SequentialReaderGainsConfidence) {
  Drive d;
  const std::vector<float> confidence = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f};
  double floor_depth = 0.040 * 8'780'800.0 * 0.5;
  for (size_t i = 0; i < confidence.size(); ++i) {
    d.read(1, i * MiB);
    ASSERT_EQ(d.pf.streams().size(), 1u);
    EXPECT_FLOAT_EQ(d.pf.streams()[0].confidence, confidence[i]) << "request " << i + 1;
    auto plan = d.plan();
    ASSERT_FALSE(plan.empty());
    // From the first request on, at least half a round trip's worth is planned.
    EXPECT_GE(d.pf.last_depth(), static_cast<uint64_t>(floor_depth) - 1);
    EXPECT_EQ(plan.front().idx, i + 1);  // the block covering the stream's end
    EXPECT_GE(plan.size(), 2u);          // at least min_blocks
  }
  EXPECT_EQ(d.pf.streams()[0].end, 7 * MiB);
  // Full confidence: the whole depth, which is the larger of the round trip and the window.
  EXPECT_NEAR(static_cast<double>(d.pf.last_depth()),
              std::max(d.pf.latency_avg() * d.pf.rate_avg() * 1.5, d.pf.window()), 1.0);
  ASSERT_TRUE(d.pf.front_plan());
  EXPECT_EQ(d.pf.front_plan()->file, 1);
  EXPECT_EQ(d.pf.front_plan()->from, 7 * MiB);
}

TEST(PrefetchStreams, StridedReaders) {
  Drive d;
  d.read(1, 0);
  d.read(1, 10 * MiB);  // the first request's stream turns strided
  ASSERT_EQ(d.pf.streams().size(), 1u);
  EXPECT_EQ(d.pf.streams()[0].kind, StreamKind::Strided);
  EXPECT_EQ(d.pf.streams()[0].stride, 10 * MiB);

  d.read(1, 30 * MiB);  // skips one predicted position: k = 2
  ASSERT_EQ(d.pf.streams().size(), 1u);
  EXPECT_EQ(d.pf.streams()[0].stride, 10 * MiB);
  EXPECT_EQ(d.pf.streams()[0].hits, 3u);

  // Slightly off the stride (within stride/64) still matches.
  d.read(1, 40 * MiB + 100'000);
  ASSERT_EQ(d.pf.streams().size(), 1u);
  EXPECT_EQ(d.pf.streams()[0].stride, 10 * MiB + 100'000);

  // The plan fetches the predicted positions, not the blocks in between.
  const uint64_t start = 40 * MiB + 100'000, stride = 10 * MiB + 100'000, slack = stride / 64;
  auto plan = d.plan();
  ASSERT_GE(plan.size(), 2u);
  for (const BlockRow& row : plan) {
    bool predicted = false;
    for (uint64_t k = 1; k <= 16; ++k) {
      const uint64_t p = start + k * stride;
      predicted = predicted || (row.end() > p - slack && row.byte_offset < p + MiB + slack);
    }
    EXPECT_TRUE(predicted) << row.idx;
  }
  EXPECT_EQ(plan.front().idx, 50u);  // 40 MiB + stride, less the slack, lies in block 50

  // Off by more than stride/64: a new stream.
  d.read(1, 80 * MiB);
  EXPECT_EQ(d.pf.streams().size(), 2u);
  EXPECT_EQ(d.pf.streams()[0].kind, StreamKind::Sequential);
}

TEST(PrefetchStreams, InterleavedReadersAreAllPlanned) {
  Drive d;
  for (int i = 0; i < 3; ++i) {
    d.read(1, i * MiB);
    d.read(2, i * MiB);
  }
  ASSERT_EQ(d.pf.streams().size(), 2u);
  EXPECT_EQ(d.pf.streams()[0].file, 2);
  EXPECT_TRUE(d.pf.streams()[1].interleaved);
  std::set<int64_t> files;
  for (const BlockRow& row : d.plan()) files.insert(row.file_id);
  EXPECT_EQ(files, (std::set<int64_t>{1, 2}));

  // A lone reader, never interleaved, plans only itself.
  Drive lone;
  lone.read(1, 0);
  lone.read(1, MiB);
  lone.read(2, 0);  // a new stream at the front; file 1's was never matched out of turn
  for (const BlockRow& row : lone.plan()) EXPECT_EQ(row.file_id, 2);
}

TEST(PrefetchStreams, IdleReadersAreForgottenButNotTheLatest) {
  Drive d;
  d.read(1, 0);
  d.read(2, 0);
  d.now += 5s;
  d.read(3, 0);  // file 1's and file 2's readers have been idle 5 s
  ASSERT_EQ(d.pf.streams().size(), 2u);
  EXPECT_EQ(d.pf.streams()[0].file, 3);
  EXPECT_EQ(d.pf.streams()[1].file, 2);  // the most recent one stays however old
  d.now += 60s;
  d.read(3, MiB);
  ASSERT_EQ(d.pf.streams().size(), 1u);
  EXPECT_EQ(d.pf.streams()[0].hits, 2u);

  // At most 8 streams, the oldest dropped.
  Drive many;
  for (int i = 0; i < 10; ++i) many.read(1, static_cast<uint64_t>(i) * 200 * MiB);
  EXPECT_EQ(many.pf.streams().size(), 8u);
  EXPECT_EQ(many.pf.streams().back().start, 2 * 200 * MiB);
}

TEST(PrefetchWindow, GrowsWhileReadersWait) {
  Drive d;
  d.pf.set_cap(64 * MiB);
  const double floor = 2.0 * 351'232;
  d.read(1, 0, MiB, true);  // a new stream: the window is not touched
  EXPECT_EQ(d.pf.window(), floor);
  std::vector<double> want = {2 * floor, 4 * floor, 8 * floor};
  for (size_t i = 0; i < want.size(); ++i) {
    d.read(1, (i + 1) * MiB, MiB, true);
    EXPECT_DOUBLE_EQ(d.pf.window(), want[i]);
  }
  d.pf.reserve_short();
  EXPECT_DOUBLE_EQ(d.pf.window(), 4 * floor);
  d.read(1, 4 * MiB, MiB, true);
  EXPECT_DOUBLE_EQ(d.pf.window(), 4 * floor + MiB);  // by the request's length now
  for (int i = 5; i < 200; ++i) d.read(1, i * MiB, MiB, true);
  EXPECT_DOUBLE_EQ(d.pf.window(), 64.0 * MiB);  // never past the cap
  d.pf.set_cap(8 * MiB);
  EXPECT_DOUBLE_EQ(d.pf.window(), 8.0 * MiB);

  // A reader that stops waiting lets the window decay towards the floor.
  d.now += 2s;
  d.read(1, 200 * MiB, MiB, false);
  EXPECT_NEAR(d.pf.window(), 8.0 * MiB / 2, 8.0 * MiB * 0.01);
}

TEST(PrefetchWindow, CappedWarningOncePerSpell) {
  Drive d;
  d.pf.set_cap(0);                 // the floor
  d.pf.fetch_done(400ms, MiB);     // a slower round trip: every plan wants more than the cap
  pelk::testing::StderrCapture err;
  for (int i = 0; i < 4; ++i) {
    d.read(1, i * MiB);
    (void)d.plan();
  }
  EXPECT_EQ(d.pf.capped_plans(), 4u);
  ASSERT_EQ(err.lines().size(), 1u) << err.text();
  EXPECT_EQ(err.lines()[0],
            "pelkos-core: read-ahead capped at 0 MB while 1 MB covers this reader's round trip (9 MB/s over 112 ms); "
            "playback continues with a shallower window");
  d.pf.set_cap(64 * MiB);
  d.read(1, 4 * MiB);
  (void)d.plan();  // uncapped: the spell ends
  d.pf.set_cap(0);
  d.read(1, 5 * MiB);
  (void)d.plan();
  EXPECT_EQ(err.count("read-ahead capped"), 2u);
}

TEST(PrefetchPlan, EmptyAndFailing) {
  Drive d;
  EXPECT_TRUE(d.plan().empty());
  d.read(1, 0);
  d.map.fail_from(0);
  auto p = d.pf.plan(d.map);
  ASSERT_FALSE(p.ok());

  // A stream past every block of a short file plans from its last block and stops at the end.
  Drive s;
  s.map.add_file(9, 3 * MiB, MiB);
  s.read(9, 0);
  s.read(9, MiB);
  EXPECT_EQ(idxs(s.plan()), (std::vector<uint32_t>{2}));
}

}  // namespace
}  // namespace pelk::prefetch
