// Movie heads in the fetch pool: the duration found in a landed opening block, the head derived
// from a read's bytes, and a head held back until the first frames of its movie have landed.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "daemon/core/fetch/pool/memory_drive.h"
#include "daemon/core/fetch/pool/pool.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"

namespace pelk::pool {
namespace {

using testing::Behaviour;
using testing::Drive;
using testing::MemoryBackend;
using testing::MemoryCache;
using testing::plain_of;
constexpr uint32_t kMiB = 1'048'576;

void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A version 0 movie header lasting `seconds` (timescale 1000), at byte 64 of `len` zero bytes.
Bytes movie(double seconds, size_t len = 256) {
  Bytes b(len, 0);
  const size_t tag = 64;
  b[tag] = 'm', b[tag + 1] = 'v', b[tag + 2] = 'h', b[tag + 3] = 'd';
  put32(b, tag + 4 + 12, 1000);
  put32(b, tag + 4 + 16, static_cast<uint32_t>(seconds * 1000));
  return b;
}

// The blocks of `file` that have a live ticket queued as part of the file's opening.
std::vector<uint32_t> opening_idxs(Drive& d, int64_t file) {
  const auto rows = d.cache->rows(file);
  return d.with_shared([&](Shared& s) {
    std::vector<uint32_t> out;
    for (const BlockRow& r : rows) {
      auto in = s.inflight.find(r.hash);
      if (in == s.inflight.end()) continue;
      auto t = s.tickets.find(in->second);
      if (t != s.tickets.end() && t->second.opening == file) out.push_back(r.idx);
    }
    return out;
  });
}

std::vector<uint32_t> span(uint32_t from, uint32_t to) {
  std::vector<uint32_t> out;
  for (uint32_t i = from; i <= to; ++i) out.push_back(i);
  return out;
}

// One run served straight through the serving path, with no workers and no admitter, so that what
// it leaves in the shared state can be looked at.
struct Serving {
  std::shared_ptr<MemoryCache> cache = std::make_shared<MemoryCache>();
  std::shared_ptr<MemoryBackend> backend = std::make_shared<MemoryBackend>();
  Core core;

  Serving() {
    core.cache = cache;
    core.backend = backend;
    core.link = std::make_shared<link::Link>();
    core.landing.head_seconds = 2.0;
  }
  void serve_block(int64_t file, uint32_t idx, bool opening, Lane lane) {
    const BlockRow r = cache->rows(file)[idx];
    Slot slot;
    {
      std::lock_guard lock(core.shared.mu);
      Shared& s = core.shared.state;
      const uint64_t t = s.join(r, lane);
      s.queue(lane).clear();  // in a worker's hands now
      slot.run = {Queued{t, r, opening, false}};
    }
    slot.lane = lane;
    slot.blocks = 1;
    serve(core, slot);
  }
};

// A landed block that starts the file, or an opening block in the file's last MiB, is searched
// for the movie's duration while the file's head is still unsized; a duration found ends the
// search and queues the head past 8 MiB behind the opening.
TEST(DurationScan, LandedBlocksThatMayHoldTheMovieHeader) {
  struct Case {
    const char* name;
    uint32_t movie_in;  // the block holding the movie header
    uint32_t served;
    bool opening;
    Lane lane;
    bool unsized;  // the head was planned without a duration
    double seconds;
    bool found;
    std::vector<uint32_t> queued;
    bool reopened = false;  // the file is opened again at another version while the block is opened
  };
  const std::vector<Case> cases = {
      {"the file's first block, whatever its lane", 0, 0, false, Lane::Demand, true, 2.5, true, span(8, 15)},
      {"an opening block in the last MiB", 19, 19, true, Lane::Speculative, true, 2.5, true, span(8, 15)},
      {"a last-MiB block fetched for a reader, not the opening", 19, 19, false, Lane::Demand, true, 2.5, false, {}},
      {"an opening block ending where the last MiB begins", 18, 18, true, Lane::Speculative, true, 2.5, false, {}},
      {"an opening block inside the file", 5, 5, true, Lane::Speculative, true, 2.5, false, {}},
      {"a file whose duration is known", 0, 0, true, Lane::Speculative, false, 2.5, false, {}},
      {"a duration whose head fits in 8 MiB", 0, 0, true, Lane::Speculative, true, 10.0, true, {}},
      {"a duration too short to believe", 0, 0, true, Lane::Speculative, true, 0.05, false, {}},
      {"a search that another version took over meanwhile", 0, 0, true, Lane::Speculative, true, 2.5, false, {},
       true},
  };
  const int64_t file = 4;
  const uint64_t size = 20 * uint64_t{kMiB};
  for (const Case& c : cases) {
    Serving sv;
    sv.cache->add_file(file, size, kMiB, *sv.backend, "pack-4", std::nullopt, [&](const BlockRow& r) {
      if (r.idx != c.movie_in) return plain_of(r);
      return movie(c.seconds, r.len);
    });
    if (c.unsized) sv.core.shared.state.unsized_heads[file] = Shared::Unsized{3, size, 16};
    if (c.reopened)
      sv.cache->on_open = [&](const Hash&) {
        std::lock_guard lock(sv.core.shared.mu);
        sv.core.shared.state.unsized_heads[file] = Shared::Unsized{4, size, 16};
      };
    sv.serve_block(file, c.served, c.opening, c.lane);
    std::lock_guard lock(sv.core.shared.mu);
    const Shared& s = sv.core.shared.state;
    EXPECT_EQ(s.unsized_heads.count(file), c.unsized && !c.found ? 1u : 0u) << c.name;
    std::vector<uint32_t> queued;
    for (const Queued& q : s.lanes[lane_index(Lane::Speculative)]) {
      EXPECT_TRUE(q.opening) << c.name;
      EXPECT_EQ(s.tickets.at(q.ticket).opening, file) << c.name;
      queued.push_back(q.row.idx);
    }
    EXPECT_EQ(queued, c.queued) << c.name;
    ASSERT_EQ(s.landed.size(), 1u) << c.name << ": the block lands whatever the search found";
    EXPECT_EQ(s.landed.front().request.row.idx, c.served) << c.name;
    EXPECT_TRUE(s.tickets.at(s.landed.front().request.ticket).fetching) << c.name;
  }
}

// A movie opened with no duration on record: the movie header, in its first block (which the read
// also brings) or in its last MiB, extends the head to what 2 s of it needs, and every block of
// the head and tail is fetched once. The read puts its block on the demand lane before it plans
// the opening and again before it waits; one that is kept before the reader waits has no ticket
// left and is fetched a second time. So the read's block is kept only once the reader waits on
// it, however the threads run.
TEST(DurationScan, AnUnsizedMovieGetsItsWholeHeadOnce) {
  for (uint32_t movie_in : {0u, 19u}) {
    Drive d;
    d.cache->add_file(9, 20 * uint64_t{kMiB}, kMiB, *d.backend, "pack-9", std::nullopt, [&](const BlockRow& r) {
      return r.idx == movie_in ? movie(2.5, r.len) : plain_of(r);
    });
    d.cache->before_admit = [&](const BlockRow& r) {
      if (r.idx != 0) return;
      auto waited_on = [&](Shared& s) {
        auto in = s.inflight.find(r.hash);
        return in != s.inflight.end() && s.tickets.count(in->second) && s.tickets.at(in->second).waiters > 0;
      };
      (void)pelk::testing::eventually([&] { return d.with_shared(waited_on); });
    };
    d.start();
    auto got = d.read_bounded(9, 0, 4096);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got.value(), d.expected(9, 0, 4096));
    const auto rows = d.cache->rows(9);
    auto head_kept = [&] {
      for (uint32_t i = 0; i <= 15; ++i)
        if (!d.cache->on_disk(rows[i].hash)) return false;
      return d.cache->on_disk(rows[19].hash);
    };
    (void)pelk::testing::eventually([&] { return head_kept(); });
    EXPECT_TRUE(head_kept()) << "header in block " << movie_in;
    ASSERT_TRUE(d.until_shared([](Shared& s) { return s.inflight.empty() && s.landed.empty(); }));
    EXPECT_FALSE(d.with_shared([](Shared& s) { return s.unsized_heads.count(9) > 0; }));
    for (uint32_t i = 0; i < 20; ++i)
      EXPECT_EQ(d.cache->writes_of(rows[i].hash), i <= 15 || i == 19 ? 1u : 0u)
          << "block " << i << ", header in block " << movie_in;
  }
}

// What a read's bytes do to a head planned without a duration: each read spends one of the
// search's tries; a duration found plans the head from 8 MiB to what the movie needs (at most
// 64 MiB, only blocks not here yet); another content version or spent tries end the search.
TEST(DeriveHead, ReadBytesToHeadRows) {
  struct Case {
    const char* name;
    uint64_t size;
    uint32_t block;
    std::optional<Shared::Unsized> entry;  // its size is the file's
    uint64_t read_version;
    std::optional<double> seconds;  // a movie header in the read's bytes
    std::vector<uint32_t> resident;
    std::optional<uint32_t> tries_left;  // the search goes on with these tries
    std::vector<uint32_t> head;
    bool index_fails = false;
  };
  constexpr uint64_t M = kMiB;
  const std::vector<Case> cases = {
      {"no search under way", 20 * M, kMiB, std::nullopt, 1, 2.5, {}, std::nullopt, {}},
      {"a duration: the head from 8 MiB to 16 MiB", 20 * M, kMiB, Shared::Unsized{1, 0, 16}, 1, 2.5, {}, std::nullopt,
       span(8, 15)},
      {"found with the last try", 20 * M, kMiB, Shared::Unsized{1, 0, 1}, 1, 2.5, {}, std::nullopt, span(8, 15)},
      {"tries spent: the search ends unsearched", 20 * M, kMiB, Shared::Unsized{1, 0, 0}, 1, 2.5, {}, std::nullopt, {}},
      {"another content version ends the search", 20 * M, kMiB, Shared::Unsized{1, 0, 16}, 2, 2.5, {}, std::nullopt,
       {}},
      {"no movie header spends one try", 20 * M, kMiB, Shared::Unsized{1, 0, 16}, 1, std::nullopt, {}, 15u, {}},
      {"a duration out of range is no duration", 20 * M, kMiB, Shared::Unsized{1, 0, 16}, 1, 0.05, {}, 15u, {}},
      {"a head within 8 MiB adds nothing", 20 * M, kMiB, Shared::Unsized{1, 0, 16}, 1, 10.0, {}, std::nullopt, {}},
      {"the head stops at 64 MiB", 72 * M, 8 * kMiB, Shared::Unsized{1, 0, 16}, 1, 1.0, {}, std::nullopt, span(1, 7)},
      {"the head stops at the file's end", 12 * M, kMiB, Shared::Unsized{1, 0, 16}, 1, 0.5, {}, std::nullopt,
       span(8, 11)},
      {"blocks already here are not fetched", 20 * M, kMiB, Shared::Unsized{1, 0, 16}, 1, 2.5, {9, 10}, std::nullopt,
       {8, 11, 12, 13, 14, 15}},
      {"a head that cannot be planned stays at 8 MiB", 20 * M, kMiB, Shared::Unsized{1, 0, 16}, 1, 2.5, {},
       std::nullopt, {}, true},
  };
  pelk::testing::StderrCapture capture;
  Drive d;
  // Nothing lands while the cases are looked at: the queued head stays in flight.
  d.backend->behave([](uint64_t, const MemoryBackend::Get&) { return Behaviour{.gated = true}; });
  d.start();
  int64_t file = 100;
  for (const Case& c : cases) {
    ++file;
    d.cache->add_file(file, c.size, c.block, *d.backend, "pack-" + std::to_string(file));
    {
      std::lock_guard lock(d.cache->mu);
      for (uint32_t i : c.resident) d.cache->index.files[file].blocks[i].resident = true;
      if (c.index_fails) d.cache->index.fail_from(0);
    }
    if (c.entry)
      d.with_shared([&](Shared& s) {
        s.unsized_heads[file] = *c.entry;
        s.unsized_heads[file].size = c.size;
      });
    d.pool->derive_head(file, c.read_version, c.size, c.seconds ? movie(*c.seconds) : Bytes(256, 7));
    if (c.index_fails) {
      std::lock_guard lock(d.cache->mu);
      d.cache->index.fail_from(-1);
    }
    const auto left = d.with_shared([&](Shared& s) -> std::optional<uint32_t> {
      auto it = s.unsized_heads.find(file);
      if (it == s.unsized_heads.end()) return std::nullopt;
      return it->second.tries;
    });
    EXPECT_EQ(left, c.tries_left) << c.name;
    EXPECT_EQ(opening_idxs(d, file), c.head) << c.name;
  }
  const std::string planned = "pelkos-core: file " + std::to_string(file) +
                              "'s opening stays at 8 MB: its head past that could not be planned (" +
                              index::IndexError(sql::SqlError{10, "disk I/O error"}).display() + ")";
  EXPECT_EQ(capture.count(planned), 1u) << capture.text();
}

// The first 16 reads of an unsized head are searched; the 17th ends the search.
TEST(DeriveHead, SeventeenReadsWithoutAMovieHeaderEndTheSearch) {
  Drive d;
  d.cache->add_file(5, 20 * uint64_t{kMiB}, kMiB, *d.backend, "pack-5");
  d.start();
  for (int read = 1; read <= 17; ++read) {
    auto got = d.read_bounded(5, 0, 4096);
    ASSERT_TRUE(got.ok()) << got.error();
    const bool searching = d.with_shared([](Shared& s) { return s.unsized_heads.count(5) == 1; });
    EXPECT_EQ(searching, read < 17) << "after read " << read;
  }
}

// Openings that fetch first frames of 2 MiB and hold the rest of the head until they land.
opening::OpeningConfig holding_heads() {
  opening::OpeningConfig config;
  config.first_frame_bytes = 2 * uint64_t{kMiB};
  config.hold_head = true;
  return config;
}

// With first-frame bytes set and heads held, a movie's opening fetches its first frames (the
// blocks below the first-frame size and those of its last MiB) and holds the rest of the head
// until each of them has landed.
TEST(HeldHeads, TheRestOfTheHeadWaitsForTheFirstFrames) {
  opening::OpeningConfig config = holding_heads();
  Drive d;
  // 20 MiB lasting 2.5 s: a head of 16 MiB at 2 s of playing time.
  d.cache->add_file(6, 20 * uint64_t{kMiB}, kMiB, *d.backend, "pack-6", 2.5);
  d.backend->behave([](uint64_t, const MemoryBackend::Get&) { return Behaviour{.gated = true}; });
  d.start(32, 2, config);
  testing::hold_waits(*d.pool);
  const auto rows = d.cache->rows(6);
  // A player that reads the movie box in the last MiB first.
  auto read = d.read_later(6, 19 * uint64_t{kMiB}, 19 * uint64_t{kMiB} + 4096);
  ASSERT_TRUE(d.until_shared([](Shared& s) { return s.held.count(6) == 1; }));
  d.with_shared([&](Shared& s) {
    const Held& h = s.held.at(6);
    std::vector<uint32_t> held;
    for (const BlockRow& r : h.rows) held.push_back(r.idx);
    EXPECT_EQ(held, span(2, 15));
    EXPECT_EQ(std::set<Hash>(h.first_frames.begin(), h.first_frames.end()),
              (std::set<Hash>{rows[19].hash, rows[0].hash, rows[1].hash}));
    for (uint32_t i = 2; i <= 15; ++i) EXPECT_EQ(s.inflight.count(rows[i].hash), 0u) << "held block " << i;
    for (uint32_t i : {0u, 1u}) {
      const Ticket& t = s.tickets.at(s.inflight.at(rows[i].hash));
      EXPECT_EQ(t.opening, 6) << i;
      EXPECT_FALSE(t.urgent) << i;
    }
    const Ticket& tail = s.tickets.at(s.inflight.at(rows[19].hash));
    EXPECT_TRUE(tail.demanded);
    EXPECT_TRUE(tail.urgent) << "the tail a reader needs is served as a demand";
  });
  d.backend->open_gate();
  auto got = d.finished(read);
  ASSERT_TRUE(got.ok()) << got.error();
  auto all_kept = [&] {
    for (uint32_t i = 0; i <= 15; ++i)
      if (!d.cache->on_disk(rows[i].hash)) return false;
    return d.cache->on_disk(rows[19].hash);
  };
  (void)pelk::testing::eventually([&] { return all_kept(); });
  EXPECT_TRUE(all_kept()) << "the held head follows its first frames";
  EXPECT_TRUE(d.with_shared([](Shared& s) { return s.held.empty(); }));
  for (uint32_t i = 0; i <= 19; ++i) EXPECT_EQ(d.cache->writes_of(rows[i].hash), i <= 15 || i == 19 ? 1u : 0u) << i;
}

// Told to, read-ahead of a movie waits behind its opening: while the head is held and until every
// block of it has landed, no plain read-ahead of the file starts.
TEST(HeldHeads, ReadAheadOfTheFileWaitsBehindItsOpening) {
  opening::OpeningConfig config = holding_heads();
  config.readahead_waits_for_opening = true;
  Drive d;
  d.cache->add_file(6, 20 * uint64_t{kMiB}, kMiB, *d.backend, "pack-6", 2.5);
  // The first frames at the file's start land only when let; the rest of the head is slow, so that
  // read-ahead that did not wait for it would start while it is still on its way.
  d.backend->behave([](uint64_t, const MemoryBackend::Get& g) {
    if (g.offset < 2 * kMiB) return Behaviour{.gated = true};
    if (g.offset < 16 * kMiB) return Behaviour{.first_byte = std::chrono::milliseconds(200)};
    return Behaviour{};
  });
  d.start(32, 2, config);
  const auto rows = d.cache->rows(6);
  auto got = d.read_bounded(6, 19 * uint64_t{kMiB}, 19 * uint64_t{kMiB} + 4096);
  ASSERT_TRUE(got.ok()) << got.error();
  ASSERT_TRUE(d.with_shared([](Shared& s) { return s.held.count(6) == 1; }));
  ASSERT_EQ(d.pool->speculate({rows[16], rows[17]}).size(), 2u);
  d.backend->open_gate();
  auto kept = [&](uint32_t from, uint32_t to) {
    for (uint32_t i = from; i <= to; ++i)
      if (!d.cache->on_disk(rows[i].hash)) return false;
    return true;
  };
  (void)pelk::testing::eventually([&] { return kept(0, 17); });
  ASSERT_TRUE(kept(0, 17));
  // The first GET of each block: every block of the opening was answered before read-ahead began.
  std::map<uint64_t, MemoryBackend::Get> first;
  for (const auto& g : d.backend->gets())
    for (uint64_t at = g.offset; at < g.offset + g.len; at += kMiB) first.try_emplace(at / kMiB, g);
  for (uint32_t i = 0; i <= 15; ++i)
    for (uint32_t ahead : {16u, 17u})
      EXPECT_LT(first.at(i).answered, first.at(ahead).began) << "opening block " << i << ", read-ahead " << ahead;
}

// A new opening takes over: a head still held for another file's first frames is dropped, and
// its blocks are never fetched.
TEST(HeldHeads, ANewOpeningDropsAHeldHead) {
  opening::OpeningConfig config = holding_heads();
  Drive d;
  d.cache->add_file(7, 20 * uint64_t{kMiB}, kMiB, *d.backend, "pack-7", 2.5);
  d.cache->add_file(8, 4 * uint64_t{kMiB}, kMiB, *d.backend, "pack-8");
  d.backend->behave([](uint64_t, const MemoryBackend::Get&) { return Behaviour{.gated = true}; });
  d.start(32, 2, config);
  testing::hold_waits(*d.pool);
  auto first = d.read_later(7, 0, 4096);
  // Held, with its first frames in the workers' hands (a new opening forgets what is still queued).
  ASSERT_TRUE(d.until_shared(
      [](Shared& s) { return s.held.count(7) == 1 && s.queue(Lane::Speculative).empty(); }));
  auto second = d.read_later(8, 0, 4096);
  ASSERT_TRUE(d.until_shared([](Shared& s) { return s.held.empty(); }));
  d.backend->open_gate();
  ASSERT_TRUE(d.finished(first).ok());
  ASSERT_TRUE(d.finished(second).ok());
  ASSERT_TRUE(d.until_shared([](Shared& s) { return s.inflight.empty() && s.landed.empty(); }));
  const auto rows = d.cache->rows(7);
  // The first read's read-ahead plans the file's first 8 MiB on its own; past that, nothing of the
  // dropped head is fetched.
  for (uint32_t i = 8; i <= 15; ++i) EXPECT_EQ(d.cache->writes_of(rows[i].hash), 0u) << "dropped block " << i;
  for (uint32_t i : {0u, 1u, 19u}) EXPECT_EQ(d.cache->writes_of(rows[i].hash), 1u) << "first frame " << i;
}

}  // namespace
}  // namespace pelk::pool
