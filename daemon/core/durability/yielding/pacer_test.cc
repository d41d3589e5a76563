#include "daemon/core/durability/yielding/pacer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "testing/eventually.h"
#include "testing/still_clock.h"

namespace pelk::yielding {
namespace {

using namespace std::chrono_literals;
constexpr Nanos kMs = 1'000'000;
constexpr Nanos kS = 1'000'000'000;

// A pacer on a clock that moves only when the test moves it; waiting readers look again every
// millisecond of real time.
struct StillPacer {
  testing::StillClock clock;
  Pacer pacer{clock.reader(), 1ms};
};

// Reads one registered body to its end on its own thread, noting the clock when it is done.
class Reader {
 public:
  Reader(std::unique_ptr<Paced> paced, testing::StillClock& clock, size_t capacity = 1 << 20)
      : thread_([this, paced = std::move(paced), &clock, capacity]() mutable {
          std::vector<uint8_t> buffer(capacity);
          while (size_t n = paced->read(buffer.data(), buffer.size())) read_ += n;
          paced.reset();
          done_at_ = clock.now.load();
          done_ = true;
        }) {}
  ~Reader() { thread_.join(); }
  bool done() const { return done_; }
  std::thread::id id() const { return thread_.get_id(); }
  uint64_t read() const { return read_; }
  Nanos done_at() const { return done_at_; }

 private:
  std::atomic<uint64_t> read_{0};
  std::atomic<Nanos> done_at_{0};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Lifts the pace and any pause when it goes, so that the readers of a failed test can be joined.
struct LiftOnExit {
  Pacer& pacer;
  ~LiftOnExit() { pacer.apply(false, 0, std::nullopt); }
};

TEST(Pacer, ReadsMoveAtMost64KiBAndCountEveryByte) {
  Pacer pacer;
  std::vector<uint8_t> body(100'000);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> out(1 << 20);
  std::unique_ptr<Paced> paced = pacer.body(body);
  EXPECT_EQ(paced->read(out.data(), 0), 0u);
  EXPECT_EQ(paced->read(out.data(), out.size()), 65536u);
  EXPECT_EQ(paced->read(out.data() + 65536, 100), 100u);
  EXPECT_EQ(paced->read(out.data() + 65636, out.size()), 100'000u - 65636);
  EXPECT_EQ(paced->read(out.data(), out.size()), 0u);
  EXPECT_TRUE(std::equal(body.begin(), body.end(), out.begin()));
  EXPECT_EQ(pacer.total_read(), 100'000u);
  EXPECT_FALSE(pacer.take_held_back());
}

TEST(Pacer, EmptyReadsNeverWaitEvenInAPause) {
  StillPacer p;
  std::vector<uint8_t> body(10), out(10);
  std::unique_ptr<Paced> paced = p.pacer.body(body);
  std::atomic<int> returned{0};
  std::thread empty([&] {
    if (paced->read(out.data(), 10) == 10) returned++;  // before the pause
  });
  empty.join();
  p.pacer.apply(true, 1000, p.clock.now + 3600 * kS);
  std::thread reads([&] {
    if (paced->read(out.data(), 10) == 0) returned++;  // at the end of the body
    if (p.pacer.body(body)->read(out.data(), 0) == 0) returned++;
  });
  EXPECT_TRUE(testing::eventually([&] { return returned == 3; }));
  p.pacer.apply(false, 0, std::nullopt);
  reads.join();
  EXPECT_FALSE(p.pacer.take_held_back());
}

TEST(Pacer, APauseHoldsEveryReadUntilApplyLiftsIt) {
  for (bool enabled : {false, true}) {
    SCOPED_TRACE(enabled);
    StillPacer p;
    std::vector<uint8_t> body(200'000);
    p.pacer.apply(enabled, 1e9, p.clock.now + 400 * kMs);
    std::vector<std::unique_ptr<Reader>> readers;
    for (int i = 0; i < 4; ++i) readers.push_back(std::make_unique<Reader>(p.pacer.body(body), p.clock));
    // Every reader looks at the clock at least twice while the pause lasts: none goes through.
    ASSERT_TRUE(p.clock.seen(8));
    for (const auto& r : readers) EXPECT_FALSE(r->done());
    EXPECT_EQ(p.pacer.total_read(), 0u);
    EXPECT_TRUE(p.pacer.take_held_back());
    p.pacer.apply(false, 0, std::nullopt);  // the clock stays where it was
    EXPECT_TRUE(testing::eventually([&] {
      for (const auto& r : readers) {
        if (!r->done()) return false;
      }
      return true;
    }));
    readers.clear();
    EXPECT_EQ(p.pacer.total_read(), 4u * 200'000);
  }
}

TEST(Pacer, APauseEndsAtItsEndOnTheClock) {
  StillPacer p;
  std::vector<uint8_t> body(1000);
  p.pacer.apply(false, 0, p.clock.now + 400 * kMs);
  Reader reader(p.pacer.body(body), p.clock);
  LiftOnExit lift{p.pacer};
  p.clock.now += 399 * kMs;
  ASSERT_TRUE(p.clock.seen(2));
  EXPECT_FALSE(reader.done());
  p.clock.now += 1 * kMs;
  EXPECT_TRUE(testing::eventually([&] { return reader.done(); }));
  EXPECT_EQ(reader.done_at(), p.clock.now.load());
}

// The gate's rate shows in how long a read of a fresh 64 KiB chunk waits once the budget is spent.
TEST(Pacer, TheRateIsThePaceUnlessABodyWouldOutlastIts150SecondWindow) {
  struct Case {
    const char* name;
    double pace;
    std::vector<size_t> bodies;
    Nanos age;    // how long before the first read the bodies were registered
    double rate;  // bytes per second after the first body's first chunk
    bool drop_last = false;  // the last body's reader goes before the first read
  };
  const std::vector<Case> cases = {
      {"the pace", 1e6, {1 << 20}, 0, 1e6},
      {"a body that would fall behind", 1000, {15'000'000}, 0, (15'000'000 - 65536) / 150.0},
      {"two bodies double the needed rate", 1000, {15'000'000, 15'000'000}, 0, 15'000'000 / 150.0 * 2},
      {"a body past its window", 1000, {1'000'000}, 200 * kS, 1'000'000 - 65536},
      {"a dropped body no longer counts", 1000, {15'000'000, 15'000'000}, 0, (15'000'000 - 65536) / 150.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StillPacer p;
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<std::unique_ptr<Paced>> paced;
    for (size_t size : c.bodies) bytes.emplace_back(size);
    for (const auto& b : bytes) paced.push_back(p.pacer.body(b));
    if (c.drop_last) paced.pop_back();
    p.pacer.apply(true, c.pace, std::nullopt);
    p.clock.now += c.age;
    std::vector<uint8_t> out(65536);
    ASSERT_EQ(paced[0]->read(out.data(), out.size()), 65536u);  // the opening burst
    EXPECT_FALSE(p.pacer.take_held_back());

    const Nanos wait = static_cast<Nanos>(65536 / c.rate * 1e9);
    const Nanos start = p.clock.now;
    std::atomic<bool> done{false};
    std::thread second([&] {
      paced[0]->read(out.data(), out.size());
      done = true;
    });
    p.clock.now = start + wait * 95 / 100;
    EXPECT_TRUE(p.clock.seen_from(p.clock.reads.load(), 2, [&] { return done.load(); }));
    EXPECT_FALSE(done);
    p.clock.now = start + wait * 105 / 100;
    EXPECT_TRUE(testing::eventually([&] { return done.load(); }));
    if (!done) p.pacer.apply(false, 0, std::nullopt);
    second.join();
    EXPECT_TRUE(p.pacer.take_held_back());
  }
}

TEST(Pacer, IdleTimeBanksAtMostABurst) {
  struct Case {
    double pace;
    uint64_t straight;  // chunks that go through at once after 10 s without a read
  };
  for (const Case& c : {Case{1e6, 1}, Case{4e6, 3}}) {  // 64 KiB, or 50 ms of the pace
    SCOPED_TRACE(c.pace);
    StillPacer p;
    std::vector<uint8_t> body(1 << 20);
    std::unique_ptr<Paced> paced = p.pacer.body(body);
    p.pacer.apply(true, c.pace, std::nullopt);
    p.clock.now += 10 * kS;
    std::atomic<uint64_t> chunks{0};
    std::thread reader([&] {
      std::vector<uint8_t> out(65536);
      while (paced->read(out.data(), out.size()) > 0) chunks++;
    });
    EXPECT_TRUE(testing::eventually([&] { return chunks >= c.straight; }));
    EXPECT_TRUE(p.clock.seen_from(p.clock.reads.load(), 2, [&] { return chunks > c.straight; }));
    EXPECT_EQ(chunks.load(), c.straight);
    p.pacer.apply(false, 0, std::nullopt);
    reader.join();
  }
}

TEST(Pacer, OnlyAReadThatWaitsSetsHeldBack) {
  StillPacer p;
  std::vector<uint8_t> body(4 * 65536), out(65536);
  std::unique_ptr<Paced> paced = p.pacer.body(body);
  p.pacer.apply(true, 1e6, std::nullopt);
  ASSERT_EQ(paced->read(out.data(), out.size()), 65536u);  // within the budget
  EXPECT_FALSE(p.pacer.take_held_back());
  std::thread waits([&] { paced->read(out.data(), out.size()); });
  EXPECT_TRUE(p.clock.seen(2));
  p.clock.now += 66 * kMs;
  waits.join();
  EXPECT_TRUE(p.pacer.take_held_back());
  EXPECT_FALSE(p.pacer.take_held_back());  // taking it clears it
  // A read that goes straight through leaves the mark as it was, set or not.
  p.clock.now += 66 * kMs;
  ASSERT_EQ(paced->read(out.data(), out.size()), 65536u);
  EXPECT_FALSE(p.pacer.take_held_back());
  std::thread waits_again([&] { paced->read(out.data(), out.size()); });
  EXPECT_TRUE(p.clock.seen(2));
  p.clock.now += 66 * kMs;
  waits_again.join();
  p.clock.now += 66 * kMs;
  std::vector<uint8_t> other(65536);
  std::unique_ptr<Paced> second = p.pacer.body(other);
  ASSERT_EQ(second->read(out.data(), out.size()), 65536u);
  EXPECT_TRUE(p.pacer.take_held_back());
}

TEST(Pacer, TokensGoToReadersInTheOrderTheyFirstWaited) {
  // The clock counts each thread's looks, so that the test knows both readers are waiting.
  testing::StillClock clock;
  std::mutex mu;
  std::map<std::thread::id, int> looks;
  auto looks_of = [&](const Reader& r) {
    std::lock_guard<std::mutex> lock(mu);
    return looks[r.id()];
  };
  Pacer pacer(
      [&] {
        std::lock_guard<std::mutex> lock(mu);
        looks[std::this_thread::get_id()]++;
        return clock.now.load();
      },
      1ms);
  std::vector<uint8_t> body(65536), spent(65536), out(65536);
  std::unique_ptr<Paced> spender = pacer.body(spent);
  pacer.apply(true, 1e6, std::nullopt);
  ASSERT_EQ(spender->read(out.data(), out.size()), 65536u);  // the budget is gone
  Reader early(pacer.body(body), clock);
  ASSERT_TRUE(testing::eventually([&] { return looks_of(early) >= 2; }));
  Reader late(pacer.body(body), clock);
  LiftOnExit lift{pacer};
  ASSERT_TRUE(testing::eventually([&] { return looks_of(late) >= 2; }));
  // One chunk's worth of time: the first to wait takes it, whichever looks first.
  clock.now += 66 * kMs;
  ASSERT_TRUE(testing::eventually([&] { return early.done(); }));
  const int seen = looks_of(late);
  ASSERT_TRUE(testing::eventually([&] { return looks_of(late) >= seen + 2; }));
  EXPECT_FALSE(late.done());
  clock.now += 66 * kMs;
  EXPECT_TRUE(testing::eventually([&] { return late.done(); }));
}

// Moves the clock by `step` each time a reader has looked at it, until `finished` holds.
template <typename Finished>
bool drive(testing::StillClock& clock, Nanos step, Finished finished) {
  return testing::eventually([&] {
    if (finished()) return true;
    if (clock.seen_from(clock.reads.load(), 1, finished)) clock.now += step;
    return finished();
  });
}

TEST(Pacer, TwoBodiesAtAPaceFinishWithinTheirWindow) {
  struct Case {
    const char* name;
    double pace;
    Nanos earliest;  // the pace alone would take at least this long
    Nanos step;      // small beside a chunk's time, so that little of the budget overflows its cap
  };
  const std::vector<Case> cases = {
      {"1 MB/s carries 20 MB in 20 s", 1e6, 19 * kS, 8 * kMs},
      {"10 kB/s would need 2,000 s: the window takes over", 10e3, 140 * kS, 10 * kMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Time passes only while a read waits: each look again moves the clock one step, while the
    // first look of a read sees the time the last one left. One thread reads both bodies in
    // turn, so the time they take does not depend on how fast the machine runs.
    Nanos now = 0;
    bool fresh = true;
    Pacer pacer(
        [&] {
          if (std::exchange(fresh, false)) return now;
          return now += c.step;
        },
        1us);
    std::vector<uint8_t> a(10'000'000), b(10'000'000), out(65536);
    pacer.apply(true, c.pace, std::nullopt);
    std::unique_ptr<Paced> first = pacer.body(a), second = pacer.body(b);
    uint64_t read = 0;
    for (bool more = true; more;) {
      more = false;
      for (Paced* paced : {first.get(), second.get()}) {
        fresh = true;
        const size_t n = paced->read(out.data(), out.size());
        read += n;
        more = more || n > 0;
      }
    }
    EXPECT_EQ(read, 20'000'000u);
    EXPECT_LE(now, 150 * kS);
    EXPECT_GE(now, c.earliest);
  }
}

TEST(Pacer, ThirtyTwoReadersThroughPacesAndPausesAllFinish) {
  StillPacer p;
  std::vector<uint8_t> body(300'000);
  std::vector<std::unique_ptr<Reader>> readers;
  p.pacer.apply(true, 1e6, std::nullopt);
  for (int i = 0; i < 32; ++i) {
    readers.push_back(std::make_unique<Reader>(p.pacer.body(body), p.clock, i % 2 ? 65536 : 10'000));
  }
  auto all_done = [&] {
    for (const auto& r : readers) {
      if (!r->done()) return false;
    }
    return true;
  };
  // While they read, the owner keeps changing its mind: paces, pauses, no pace.
  std::atomic<bool> stop{false};
  std::thread owner([&] {
    for (int round = 0; !stop; ++round) {
      const Nanos now = p.clock.now;
      switch (round % 4) {
        case 0: p.pacer.apply(true, 2e6, std::nullopt); break;
        case 1: p.pacer.apply(true, 5e5, now + 50 * kMs); break;
        case 2: p.pacer.apply(false, 0, now + 20 * kMs); break;
        default: p.pacer.apply(true, 223696.21333333335, std::nullopt); break;
      }
      p.pacer.take_held_back();
      p.pacer.total_read();
      std::this_thread::sleep_for(1ms);
    }
  });
  const bool finished = drive(p.clock, 10 * kMs, all_done);
  stop = true;
  owner.join();
  if (!finished) p.pacer.apply(false, 0, std::nullopt);  // let the stuck readers go before joining
  EXPECT_TRUE(finished);
  readers.clear();
  EXPECT_EQ(p.pacer.total_read(), 32u * 300'000);
}

}  // namespace
}  // namespace pelk::yielding
