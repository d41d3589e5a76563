/*
 * Checks the warming code against an in-memory index and a backend that records its reads. The
 * box, name and clip tests feed literal tables to the pure functions. The planning tests lay files
 * out in 1 MiB blocks and compare the ranges that come back, while the run tests build plans by
 * hand and look at what the backend saw. Log text and summary lines are compared as well, so
 * changing their wording means changing these tests. The Heads tests pass in their own times and
 * need no waiting.
 */
#include "daemon/core/fetch/warm/warm.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "daemon/core/fetch/opening/fake_block_map.h"
#include "testing/log_capture.h"
#include "testing/thread_refusal.h"

namespace pelk::warm {
namespace {

using namespace std::chrono_literals;
using opening::testing::FakeBlockMap;
using Bytes = std::vector<uint8_t>;

constexpr uint64_t MiB = 1'048'576;

// Writes the highest byte first, the order in which moov_range reads a size.
void put32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
// Builds only the 8 header bytes; the size may claim a body that the test does not supply.
Bytes header(uint32_t size, const char* type) {
  Bytes b;
  put32(b, size);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(type[i]));
  return b;
}
// Padding only lengthens: a result already at or past pad_to is left as it is.
Bytes join(std::initializer_list<Bytes> parts, size_t pad_to = 0) {
  Bytes out;
  for (const Bytes& p : parts)
    for (uint8_t c : p) out.push_back(c);
  while (out.size() < pad_to) out.push_back(0);
  return out;
}

TEST(MoovRange, Table) {
  using R = std::optional<std::pair<uint64_t, uint64_t>>;
  Bytes first = join({header(24, "ftyp")}, 24);
  // Ten bytes in all: the size field of 1 promises a 16-byte header that is cut off.
  Bytes wide_short = join({Bytes{0, 0, 0, 1, 'm', 'd', 'a', 't', 0, 0}});
  // The header is complete here, but its 64-bit size of 8 is less than the 16 bytes the header
  // itself takes.
  Bytes wide_small = join({Bytes{0, 0, 0, 1, 'm', 'd', 'a', 't'}, Bytes{0, 0, 0, 0, 0, 0, 0, 8}});
  // A 64-bit size of 32, padded to 32 bytes, so a box appended to it starts at offset 32.
  Bytes wide = join({Bytes{0, 0, 0, 1, 'm', 'd', 'a', 't'}, Bytes{0, 0, 0, 0, 0, 0, 0, 32}}, 32);
  // Boxes of 8 bytes are bare headers, so 63 of them end at 63 * 8 = 504. A moov placed there is
  // the 64th box and the last one looked at; after 64 others it is out of reach.
  Bytes boxes63, boxes64;
  for (int i = 0; i < 63; ++i) boxes63 = join({boxes63, header(8, "free")});
  boxes64 = join({boxes63, header(8, "free")});
  struct Case {
    const char* name;
    Bytes head;
    uint64_t limit;
    R want;
  };
  // The moov bodies are left out of the bytes on purpose. The wanted end comes from the size
  // field, as in 24 + 1000 = 1024, and is cut only by the limit.
  const std::vector<Case> cases = {
      {"moov after a first box", join({first, header(1000, "moov")}), 10'000, R{{24, 1024}}},
      {"limit inside the moov", join({first, header(1000, "moov")}), 500, R{{24, 500}}},
      {"bytes end after a box", join({header(10, "ftyp")}, 10), 10'000, R{{10, 10'000}}},
      {"the first bytes end before a header", join({header(24, "ftyp")}, 28), 10'000, R{{24, 10'000}}},
      {"size 0", join({header(0, "ftyp")}), 10'000, std::nullopt},
      {"size 1 with fewer than 16 bytes", wide_short, 10'000, std::nullopt},
      {"a 64-bit size below 16", wide_small, 10'000, std::nullopt},
      {"a 64-bit size is stepped over", join({wide, header(100, "moov")}), 10'000, R{{32, 132}}},
      {"a dot in the type", join({header(24, "ft.p")}, 24), 10'000, std::nullopt},
      {"a size below 8", join({header(7, "ftyp")}, 8), 10'000, std::nullopt},
      {"moov as the 64th box", join({boxes63, header(16, "moov")}), 10'000, R{{504, 520}}},
      {"moov after 64 other boxes", join({boxes64, header(16, "moov")}), 10'000, std::nullopt},
      {"the limit reached first", join({header(24, "ftyp")}, 24), 24, std::nullopt},
      {"empty head", {}, 100, R{{0, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(moov_range(c.head, c.limit), c.want);
  }
}

TEST(MediaNames, Table) {
  // Only the text after the last dot counts, so "clip.mov.txt" is refused, while ".mov" passes
  // with nothing before its dot.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"clip.MOV", true},       {"clip.mp4", true},  {"a.b.M4V", true}, {"take.mxf", true},
      {"clip.mpeg", false},     {"clip.mp", false},  {"mov", false},    {"clip.", false},
      {"clip.mov.txt", false},  {".mov", true},      {"clip.mkv", false},
  };
  for (auto [name, media] : cases) EXPECT_EQ(is_media_name(name), media) << name;
}

TEST(Coalesce, JoinsRangesOfOneObjectUpTo4MiB) {
  // Ten touching blocks of 1 MiB. The fifth would bring the first range to 5 MiB, so it starts a
  // new one, which gives reads of 4, 4 and 2 MiB.
  std::vector<std::tuple<std::string, uint64_t, uint64_t>> ten;
  for (uint64_t i = 0; i < 10; ++i) ten.emplace_back("pack-a", i * MiB, (i + 1) * MiB);
  EXPECT_EQ(coalesce(ten), (std::vector<Range>{{"pack-a", 0, 4 * MiB}, {"pack-a", 4 * MiB, 4 * MiB},
                                               {"pack-a", 8 * MiB, 2 * MiB}}));
  // Other objects, gaps and overlaps; a single block longer than 4 MiB stays whole.
  EXPECT_EQ(coalesce({{"b", 0, 100}, {"a", 200, 300}, {"a", 0, 100}, {"a", 50, 150}, {"c", 0, 5 * MiB}}),
            (std::vector<Range>{{"a", 0, 150}, {"a", 200, 100}, {"b", 0, 100}, {"c", 0, 5 * MiB}}));
}

// Locates each block at its own place in one pack, but not the blocks listed in `unlocated`, and
// fails the reads of the offsets listed in `failing`.
class FakeBackend : public Backend {
 public:
  // Answers in row order, with an error for each listed block index. short_by then removes answers
  // from the end, as a backend that replies with too few would.
  std::vector<Result<Location, std::string>> locate(const std::vector<opening::BlockRow>& rows) override {
    std::vector<Result<Location, std::string>> out;
    for (const auto& r : rows) {
      if (unlocated.count(r.idx)) {
        out.push_back(Err(std::string("no location")));
      } else {
        out.push_back(Location{"pack-" + std::to_string(r.file_id), r.byte_offset, r.len});
      }
    }
    if (short_by > 0) out.erase(out.end() - static_cast<std::ptrdiff_t>(short_by), out.end());
    return out;
  }
  // run calls this from several threads, so the lock covers the shared set. The read is recorded
  // before the failure check, which means failed reads appear in reads too.
  Result<std::vector<uint8_t>, std::string> get(const std::string& key, uint64_t offset, uint32_t len) override {
    {
      std::lock_guard lock(mu);
      reads.insert(Range{key, offset, len});
    }
    if (failing.count(offset)) return Err(std::string("status 503"));
    return std::vector<uint8_t>(len);
  }
  // Holds block indexes within a file, while failing holds byte offsets within a pack. Both are
  // filled before the backend is used, so get reads failing without the lock.
  std::set<uint32_t> unlocated;
  std::set<uint64_t> failing;
  size_t short_by = 0;
  std::mutex mu;
  // Range defines equality but no ordering, and std::set needs one.
  struct Less {
    bool operator()(const Range& a, const Range& b) const {
      return std::tie(a.key, a.offset, a.len) < std::tie(b.key, b.offset, b.len);
    }
  };
  std::set<Range, Less> reads;
};

// Covers how the head's length follows from size and duration, and how head and tail end up as
// separate or merged reads.
TEST(WarmPlanning, HeadAndTailInCoalescedRanges) {
  FakeBlockMap map;
  map.add_file(1, 100 * MiB, MiB);  // no duration: an 8 MiB head
  map.add_file(2, 1000 * MiB, MiB).movie_seconds = 100.0;  // 10 MiB/s for 2 s: a 20 MiB head
  map.add_file(3, 1000 * MiB, MiB).movie_seconds = 10.0;   // 100 MiB/s for 2 s: capped at 64 MiB
  map.add_file(4, 0, MiB);
  map.add_file(5, 0, MiB).dir = true;
  map.add_file(6, 3 * MiB, MiB);
  FakeBackend backend;

  auto p1 = plan(map, backend, 1, 2.0);
  ASSERT_TRUE(p1.ok());
  // The tail is the last 1 MiB, so it starts at 99 MiB, far from the head's end at 8 MiB, and
  // stays a read of its own.
  EXPECT_EQ(p1->ranges, (std::vector<Range>{{"pack-1", 0, 4 * MiB}, {"pack-1", 4 * MiB, 4 * MiB},
                                            {"pack-1", 99 * MiB, MiB}}));
  EXPECT_FALSE(p1->empty);

  auto p2 = plan(map, backend, 2, 2.0);
  ASSERT_TRUE(p2.ok());
  uint64_t head = 0;
  // The tail of this file starts at 999 MiB, so whatever lies before it belongs to the head.
  for (const Range& r : p2->ranges)
    if (r.offset < 999 * MiB) head += r.len;
  EXPECT_EQ(head, 20 * MiB);

  auto p3 = plan(map, backend, 3, 2.0);
  ASSERT_TRUE(p3.ok());
  EXPECT_EQ(p3->ranges.size(), 16u + 1u);  // 64 MiB in 4 MiB reads, and the tail

  // A small file's tail is the whole file; nothing is planned twice.
  auto p6 = plan(map, backend, 6, 2.0);
  ASSERT_TRUE(p6.ok());
  // The head and tail spans overlap here, yet the three blocks come back as one read of 3 MiB.
  EXPECT_EQ(p6->ranges, (std::vector<Range>{{"pack-6", 0, 3 * MiB}}));

  // An empty file, a folder and an id that was never added all give a quiet plan: no ranges, no
  // warning in the log and none in the line.
  for (int64_t id : {4, 5, 99}) {
    SCOPED_TRACE(id);
    pelk::testing::StderrCapture err;
    auto p = plan(map, backend, id, 2.0);
    ASSERT_TRUE(p.ok());
    EXPECT_TRUE(p->ranges.empty());
    EXPECT_FALSE(p->empty);
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(line(std::to_string(id), Warmed{}, *p), "warm-after-upload: file=" + std::to_string(id) +
                                                          " objects=0 bytes=0 ms=0");
  }
}

TEST(WarmPlanning, UnlocatedAndEmptyPlans) {
  FakeBlockMap map;
  map.add_file(6, 3 * MiB, MiB);
  FakeBackend backend;
  // Block 0 gets an error and block 1 gets no answer at all. Both must be counted, leaving block 2
  // as the only range.
  backend.unlocated = {0};
  backend.short_by = 1;  // rows are asked tail first (block 2, then 0 and 1): block 1's answer is missing
  auto p = plan(map, backend, 6, 2.0);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->ranges, (std::vector<Range>{{"pack-6", 2 * MiB, MiB}}));
  EXPECT_EQ(p->unlocated, 2u);
  // Nothing is wrong with the file's map in this case, so the warning for an empty plan must not
  // appear.
  EXPECT_FALSE(p->empty);

  // A file whose map holds no blocks plans nothing and says so.
  map.files[6].blocks.clear();
  // The capture starts only now, so the text compared below comes from this second plan alone.
  pelk::testing::StderrCapture err;
  auto empty = plan(map, backend, 6, 2.0);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty);
  EXPECT_EQ(err.text(),
            "pelkos-core: warm-after-upload: file 6 (3145728 bytes) planned no blocks for its head and tail, so it "
            "stays cold\n");
  EXPECT_EQ(line("6", Warmed{}, *empty),
            "warm-after-upload: file=6 objects=0 bytes=0 ms=0 WARNING: the file's head and tail planned no blocks, "
            "so nothing was warmed");
}

TEST(WarmAfterPublish, PlansEachFileWhenOn) {
  FakeBlockMap map;
  map.add_file(1, 3 * MiB, MiB);
  map.add_file(2, 3 * MiB, MiB);
  FakeBackend backend;
  opening::OpeningConfig config;
  EXPECT_TRUE(after_publish(map, backend, config, {1, 2}).empty());  // off by default

  config.warm_after_upload = true;
  // The ids are given out of order to show that the plans keep the caller's order.
  auto plans = after_publish(map, backend, config, {2, 1});
  ASSERT_EQ(plans.size(), 2u);
  EXPECT_EQ(plans[0].first, 2);
  EXPECT_EQ(plans[1].first, 1);

  // From here on the index fails, and the file must be logged and left out rather than passed on
  // as an empty plan.
  map.fail_from(0);
  pelk::testing::StderrCapture err;
  EXPECT_TRUE(after_publish(map, backend, config, {1}).empty());
  // rfind with position 0 is a test for a prefix, so the index's own error text after the colon is
  // left open.
  EXPECT_EQ(err.text().rfind("pelkos-core: warm-after-upload: file 1 could not be planned, so it stays cold: ", 0), 0u)
      << err.text();
}

TEST(WarmRun, ReadsEveryRangeOnceAndCountsFailures) {
  WarmPlan p;
  // Three keys are shared by 40 ranges, but each has its own offset, so a failure can be tied to
  // exactly one range.
  for (uint64_t i = 0; i < 40; ++i) p.ranges.push_back(Range{"pack-" + std::to_string(i % 3), i * MiB, 1000});
  p.unlocated = 2;
  FakeBackend backend;
  // Range 3 falls to pack-0, as 3 % 3 is 0, and starts at 3 * 1048576 = 3145728; the log check
  // below looks for that one. Range 17 falls to pack-2.
  backend.failing = {3 * MiB, 17 * MiB};
  pelk::testing::StderrCapture err;
  auto ran = run(p, backend);
  ASSERT_TRUE(ran.ok()) << ran.error();
  const Warmed w = *ran;
  EXPECT_EQ(backend.reads.size(), 40u);
  EXPECT_EQ(w.objects, 38u);
  EXPECT_EQ(w.failed, 2u);
  // Failed reads add no bytes, so 38 reads of 1000 bytes remain.
  EXPECT_EQ(w.bytes, 38u * 1000);
  EXPECT_EQ(err.count("failed, that object stays cold: status 503"), 2u);
  EXPECT_EQ(err.count("pelkos-core: warm-after-upload: GET pack-0 [3145728+1000] failed"), 1u);
  Warmed shown = w;
  // The measured time differs between runs, so a fixed value is put in before the line is
  // compared.
  shown.ms = 12;
  EXPECT_EQ(line("9", shown, p), "warm-after-upload: file=9 objects=38 bytes=38000 ms=12 failed=2 unlocated=2");
}

TEST(WarmRun, APlanWhoseThreadsCannotAllStartReadsNothing) {
  WarmPlan p;
  for (uint64_t i = 0; i < 40; ++i) p.ranges.push_back(Range{"pack-0", i * MiB, 1000});
  FakeBackend backend;
  // Two threads start and the third is refused. The two are still waiting on the latch then, and
  // once released they find no range left.
  pelk::testing::RefusedThreadStarts refuse(2);
  auto ran = run(p, backend);
  ASSERT_FALSE(ran.ok());
  EXPECT_EQ(ran.error(), "the plan was not run: could not start a thread: refused by the test");
  EXPECT_EQ(refuse.started(), 2u);
  EXPECT_TRUE(backend.reads.empty());
}

TEST(FolderWarm, ChoosingClips) {
  std::vector<Child> children = {
      {1, "a.mov", false, 100, 5, 0, false},
      {2, "b.MP4", false, 100, 5, 0, false},   // same time: the smaller id first
      {3, "c.mxf", false, 100, 9, 0, false},   // newest
      {4, "notes.txt", false, 100, 9, 0, false},
      {5, "d.mov", false, 100, 1, 0, true},    // pinned
      {6, "e.mov", false, 100, 1, 100, false}, // all here
      {7, "sub.mov", true, 0, 1, 0, false},    // a folder: passed over
      {8, "f.mov", false, 0, 1, 0, false},     // empty: passed over
  };
  FolderWarmed counts;
  auto clips = choose_clips(children, 50, counts);
  std::vector<int64_t> order;
  for (const Clip& c : clips) order.push_back(c.id);
  // Clip 3 has the newest time, 9. Clips 1 and 2 share time 5 and are ordered by id.
  EXPECT_EQ(order, (std::vector<int64_t>{3, 1, 2}));
  EXPECT_EQ(counts.not_media, 1u);
  // The pinned clip counts although none of its bytes are local; the other has all 100 of its 100
  // bytes.
  EXPECT_EQ(counts.already_local, 2u);
  EXPECT_EQ(counts.over_file_cap, 0u);

  std::vector<Child> many;
  for (int i = 0; i < 70; ++i) many.push_back({i, "c" + std::to_string(i) + ".mov", false, 10, uint64_t(i), 0, false});
  FolderWarmed over;
  EXPECT_EQ(choose_clips(many, 50, over).size(), 50u);
  // 70 clips less the cap of 50 leaves 20 over.
  EXPECT_EQ(over.over_file_cap, 20u);
}

TEST(FolderWarm, Lines) {
  FolderWarmed plain;
  plain.files = 3;
  plain.bytes = 4096;
  plain.ms = 7;
  EXPECT_EQ(line(plain, "/Movies"), "warm-heads: folder=/Movies files=3 bytes=4096 ms=7 skipped=0 failed=0");
  FolderWarmed skipped = plain;
  // Different values for each count show up any mix-up in the line. skipped is 1 + 2 + 3 + 4 = 10,
  // and the 5 failures stay outside that sum.
  skipped.not_media = 1;
  skipped.over_file_cap = 2;
  skipped.over_byte_cap = 3;
  skipped.already_local = 4;
  skipped.failed = 5;
  skipped.message = "the warm stopped, the rest of these clips stay cold: no answer";
  EXPECT_EQ(line(skipped, "/"),
            "warm-heads: folder=/ files=3 bytes=4096 ms=7 skipped=10 failed=5 (not-media=1 over-file-cap=2 "
            "over-byte-cap=3 already-local=4) WARNING: the warm stopped, the rest of these clips stay cold: no answer");
}

TEST(FolderWarm, TakeUpAtMostOncePerMinuteAndBudget) {
  opening::OpeningConfig config;
  // An hour past the clock's zero point leaves room for the time before t0 used further down.
  const auto t0 = Heads::Clock::time_point{} + 1h;
  Heads heads(config, 100 * MiB);
  EXPECT_EQ(heads.budget(), 50 * MiB);
  EXPECT_TRUE(heads.take_up(4, t0));
  EXPECT_FALSE(heads.take_up(4, t0 + 59s));
  EXPECT_TRUE(heads.take_up(5, t0 + 59s));
  EXPECT_TRUE(heads.take_up(4, t0 + 60s));
  // The take-up at 60 s restarted the wait, so only 59 s have passed here; counted from t0 it
  // would have been allowed.
  EXPECT_FALSE(heads.take_up(4, t0 + 119s));
  EXPECT_FALSE(heads.take_up(4, t0 - 1s));  // a clock read earlier counts as no time passed

  // The map is emptied once it holds 1024 folders, so a folder may come back early then.
  Heads full(config, 100 * MiB);
  // Fills the map exactly to its limit. Folder 5000 then empties it, which is why folder 0 is
  // accepted after just 1 s.
  for (int64_t f = 0; f < 1024; ++f) ASSERT_TRUE(full.take_up(f, t0));
  EXPECT_TRUE(full.take_up(5000, t0));
  EXPECT_TRUE(full.take_up(0, t0 + 1s));

  // A configured budget can only lower the limit: 10 MiB is used as given, while 80 MiB gives way
  // to half the reserve, 50 MiB.
  config.warm_heads_bytes = 10 * MiB;
  EXPECT_EQ(Heads(config, 100 * MiB).budget(), 10 * MiB);
  config.warm_heads_bytes = 80 * MiB;
  EXPECT_EQ(Heads(config, 100 * MiB).budget(), 50 * MiB);
  config.warm_heads = false;
  EXPECT_FALSE(Heads(config, 100 * MiB).take_up(1, t0));
}

}  // namespace
}  // namespace pelk::warm
