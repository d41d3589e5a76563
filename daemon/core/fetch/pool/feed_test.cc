// Feeding the read-ahead planner: reads inside the span the last plan found already here skip
// planning, read-ahead never fetches a block twice, and trimmed read-ahead is said at 16 MiB and
// each doubling.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "daemon/core/fetch/pool/memory_drive.h"
#include "daemon/core/fetch/pool/pool.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"

namespace pelk::pool {
namespace {

using namespace std::chrono_literals;
using testing::Drive;
constexpr uint64_t kMiB = 1'048'576;

void make_resident(Drive& d, int64_t file) {
  std::lock_guard lock(d.cache->mu);
  for (BlockRow& r : d.cache->index.files[file].blocks) r.resident = true;
}

// A plan that finds every block to its depth here marks the span the reader can go on reading,
// short of a margin; reads ending inside it skip planning until the reader waits, read-ahead is
// trimmed, another file or content version is read, or a plan has something to fetch.
TEST(FeedCovered, ReadsInsideAFoundSpanSkipPlanning) {
  Drive d;
  d.cache->add_file(1, 40 * kMiB, 1'048'576, *d.backend, "pack-1");
  d.cache->add_file(2, 40 * kMiB, 1'048'576, *d.backend, "pack-2");
  make_resident(d, 1);
  make_resident(d, 2);
  d.start();
  struct Step {
    const char* name;
    int64_t file;
    uint64_t mib;  // a 1 MiB read from here
    uint64_t version;
    Clock::duration waited;
    uint64_t discarded;
    bool skipped;
  };
  const std::vector<Step> steps = {
      {"nothing is known yet", 1, 0, 1, 0ms, 0, false},
      {"the next MiB is inside the span found", 1, 1, 1, 0ms, 0, true},
      {"a reader that waited plans inside it", 1, 1, 1, 150ms, 0, false},
      {"another content version", 1, 2, 2, 0ms, 0, false},
      {"the first version again: its span was replaced", 1, 3, 1, 0ms, 0, false},
      {"inside the new span", 1, 4, 1, 0ms, 0, true},
      {"trimmed read-ahead plans inside it", 1, 5, 1, 0ms, kMiB, false},
      {"inside again", 1, 6, 1, 0ms, 0, true},
      {"past the span's end", 1, 10, 1, 0ms, 0, false},
      {"another file, far into it", 2, 30, 1, 0ms, 0, false},
      {"back to a file whose span was replaced", 1, 11, 1, 0ms, 0, false},
      {"past its own new span, though inside the other file's", 1, 14, 1, 0ms, 0, false},
  };
  for (const Step& s : steps) {
    d.cache->discarded = s.discarded;
    const uint64_t plans = d.pool->plans(), skipped = d.pool->plans_skipped();
    auto fed = d.pool->feed(*d.prefetcher, s.file, s.mib * kMiB, static_cast<uint32_t>(kMiB), s.waited, s.version,
                            false);
    ASSERT_TRUE(fed.ok()) << s.name << ": " << fed.error().display();
    EXPECT_EQ(d.pool->plans_skipped() - skipped, s.skipped ? 1u : 0u) << s.name;
    EXPECT_EQ(d.pool->plans() - plans, s.skipped ? 0u : 1u) << s.name;
  }
  EXPECT_TRUE(d.backend->gets().empty()) << "nothing was fetched for resident files";

  // A plan with a block to fetch marks nothing: the same read again plans again, and the block
  // planned twice is fetched once.
  const BlockRow missing = d.cache->rows(1)[17];
  {
    std::lock_guard lock(d.cache->mu);
    d.cache->index.files[1].blocks[17].resident = false;
  }
  for (uint64_t mib : {16, 16}) {
    const uint64_t plans = d.pool->plans();
    ASSERT_TRUE(d.pool->feed(*d.prefetcher, 1, mib * kMiB, static_cast<uint32_t>(kMiB), 0ms, 1, false).ok());
    EXPECT_EQ(d.pool->plans() - plans, 1u) << "read at " << mib << " MiB";
  }
  (void)pelk::testing::eventually([&] { return d.cache->on_disk(missing.hash); });
  EXPECT_EQ(d.cache->writes_of(missing.hash), 1u);
  const uint64_t hedges = d.with_shared([](Shared& s) { return s.hedges_fired; });
  EXPECT_LE(d.backend->gets_of("pack-1", missing.byte_offset, missing.len), 1 + hedges);
}

// A reader going through a cold file a MiB at a time, its read-ahead replanned on every read:
// every block is fetched once and kept once.
TEST(FeedCovered, ASequentialReaderNeverFetchesABlockTwice) {
  Drive d;
  d.cache->add_file(3, 32 * kMiB, 1'048'576, *d.backend, "pack-3");
  d.start();
  for (uint64_t mib = 0; mib < 32; ++mib) {
    auto got = d.read_bounded(3, mib * kMiB, (mib + 1) * kMiB);
    ASSERT_TRUE(got.ok()) << got.error();
    ASSERT_EQ(got.value(), d.expected(3, mib * kMiB, (mib + 1) * kMiB)) << "read at " << mib << " MiB";
  }
  const uint64_t hedges = d.with_shared([](Shared& s) { return s.hedges_fired; });
  std::map<uint64_t, uint64_t> asked;
  for (const auto& g : d.backend->gets())
    for (uint64_t at = g.offset; at < g.offset + g.len; at += kMiB) asked[at / kMiB] += 1;
  EXPECT_EQ(asked.size(), 32u);
  for (const auto& [block, times] : asked) EXPECT_LE(times, 1 + hedges) << "block " << block;
  for (const BlockRow& r : d.cache->rows(3)) EXPECT_EQ(d.cache->writes_of(r.hash), 1u) << "block " << r.idx;
}

// Trimmed read-ahead adds up; the warning is said when the total reaches 16 MiB and then each
// time it has doubled since the last one, once however far a single trim takes it.
TEST(FeedTrim, DiscardedReadAheadIsSaidAtSixteenMiBAndEachDoubling) {
  pelk::testing::StderrCapture capture;
  Drive d;
  d.cache->add_file(1, 40 * kMiB, 1'048'576, *d.backend, "pack-1");
  make_resident(d, 1);
  d.cache->reserve = 64 * kMiB;
  d.start();
  auto line = [](uint64_t total_mib) {
    return "pelkos-core: read-ahead trim has discarded " + std::to_string(total_mib) +
           " MB of prefetched blocks unread, against a read-ahead reserve of 64 MB: the window is being planned "
           "deeper than the reserve holds, and every discarded block the reader does reach is fetched twice. Reads "
           "continue, at more network than they need";
  };
  struct Step {
    uint64_t discarded_mib;
    std::optional<uint64_t> said;  // the total in the line said by this feed
  };
  const std::vector<Step> steps = {{10, std::nullopt}, {0, std::nullopt}, {10, 20},  {10, std::nullopt},
                                   {10, 40},           {100, 140},        {1, std::nullopt}, {138, std::nullopt},
                                   {1, 280}};
  uint64_t mib = 0;
  size_t said = 0;
  for (const Step& s : steps) {
    d.cache->discarded = s.discarded_mib * kMiB;
    ASSERT_TRUE(d.pool->feed(*d.prefetcher, 1, mib++ * kMiB, static_cast<uint32_t>(kMiB), 0ms, 1, false).ok());
    if (s.said) ++said;
    EXPECT_EQ(capture.count("pelkos-core: read-ahead trim has discarded "), said) << "after " << s.discarded_mib;
    if (s.said) {
      const auto lines = capture.lines();
      EXPECT_EQ(std::count(lines.begin(), lines.end(), line(*s.said)), 1) << capture.text();
    }
  }
}

}  // namespace
}  // namespace pelk::pool
