// Passes of an upload buffer with a yield set-up: how the pace and the stream ramp cap the streams,
// and what the watch thread of a pass does with its probe, on clocks the tests move by hand.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "daemon/core/durability/upload/upload_buffer.h"
#include "platform/clock.h"
#include "testing/dirty_drive.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "testing/still_clock.h"

namespace pelk::upload {
namespace {

using testing::BlockHash;
using testing::StderrCapture;
using testing::eventually;
using yielding::Probed;

constexpr Nanos kMs = 1'000'000;
constexpr Nanos kSec = 1'000'000'000;

Probed trip(Nanos round_trip) { return Probed::measured(std::chrono::nanoseconds(round_trip)); }
Probed nothing_measured() { return Probed::not_measured(); }

// A controller that learned a 20 ms floor in the pause of its first pass, then saw 30 ms of added
// delay while uploads read `throughput` bytes a second, and cut: its pace is 85 % of that, at least
// the floor pace. `now` ends at its last reading.
yielding::Yield paced_yield(std::atomic<Nanos>& now, double throughput) {
  yielding::Yield y;
  y.begin(now);
  now += 250 * kMs;
  y.observe(now, trip(20 * kMs), 0);
  uint64_t total = 0;
  for (int i = 0; i < 3; ++i) {
    now += 200 * kMs;
    total += static_cast<uint64_t>(throughput * 0.2);
    y.observe(now, trip(50 * kMs), total);
  }
  return y;
}

// `n` small dirty blocks, each left with an intent of its own, so that a pass replays them as `n`
// packs of one block.
void replays(testing::DirtyDrive& d, uint32_t n, uint32_t seed = 0) {
  for (uint32_t i = 0; i < n; ++i) {
    const BlockHash h = d.add(1000 + i, seed + i);
    ASSERT_TRUE(d.index().record_intent({index::ObjectRow{h, 1000 + i}}).ok());
  }
}

// Holds every sink call until the test opens it, noting the clock when each came.
class Gate {
 public:
  explicit Gate(const std::atomic<Nanos>& now) : now_(now) {}
  void pass() {
    std::unique_lock lock(mu_);
    arrivals_.push_back(now_.load());
    cv_.wait_for(lock, std::chrono::seconds(60), [&] { return open_; });
  }
  void open() {
    {
      std::lock_guard lock(mu_);
      open_ = true;
    }
    cv_.notify_all();
  }
  std::vector<Nanos> arrivals() const {
    std::lock_guard lock(mu_);
    return arrivals_;
  }
  size_t arrived() const { return arrivals().size(); }

 private:
  const std::atomic<Nanos>& now_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
  std::vector<Nanos> arrivals_;
};

// A flush on a thread of its own, so that the test moves the clock while it runs. `release` lets
// whatever the sink waits on go, so that a failed test still ends the pass.
class Flushing {
 public:
  Flushing(UploadBuffer& buffer, index::Index& index, Sink sink, std::function<void()> release)
      : release_(std::move(release)), thread_([this, &buffer, &index, sink = std::move(sink)] {
          result_.emplace(buffer.flush(index, sink));
          done_ = true;
        }) {}
  ~Flushing() {
    release_();
    if (thread_.joinable()) thread_.join();
  }
  bool done() const { return done_; }
  std::thread::id id() const { return thread_.get_id(); }
  Result<Shipped, UploadError> result() {
    thread_.join();
    return std::move(*result_);
  }

 private:
  std::function<void()> release_;
  std::optional<Result<Shipped, UploadError>> result_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// A clock the test moves by hand that counts the looks of one thread (the watch thread, which a
// scripted probe names on its first call, or the pass's own), so that the test knows when that
// thread has seen the present instant.
struct WatchedClock {
  std::atomic<Nanos> now{1'000'000'000};
  std::atomic<std::thread::id> watcher{};
  std::atomic<uint64_t> looks{0};

  platform::NanosClock reader() {
    return [this] {
      if (std::this_thread::get_id() == watcher.load()) looks++;
      return now.load();
    };
  }
  // Whether the thread looked `more` times since it had looked `from` times.
  bool looked(uint64_t from, uint64_t more) const {
    return eventually([&] { return looks.load() >= from + more; });
  }
};

// The delay probe of a test: each call answers the next reading of the script (nothing measured
// once it runs out) and notes the clock and the watch's looks when it came.
class ScriptedProbe {
 public:
  ScriptedProbe(WatchedClock& clock, std::vector<Probed> script) : clock_(clock), script_(std::move(script)) {}
  Probed operator()() {
    clock_.watcher = std::this_thread::get_id();
    std::lock_guard lock(mu_);
    calls_.push_back(Call{clock_.now.load(), clock_.looks.load()});
    const size_t k = calls_.size() - 1;
    return k < script_.size() ? script_[k] : Probed::not_measured();
  }
  struct Call {
    Nanos at = 0;
    uint64_t looks = 0;
  };
  std::vector<Call> calls() const {
    std::lock_guard lock(mu_);
    return calls_;
  }

 private:
  WatchedClock& clock_;
  const std::vector<Probed> script_;
  mutable std::mutex mu_;
  std::vector<Call> calls_;
};

// The sink of a yielding upload worker: the client reads each pack's body through the buffer's
// pacer (as the object-store client does through its pacing hook), 64 KiB a read, and this notes
// the clock after every read.
class PacedSink {
 public:
  PacedSink(yielding::Pacer& pacer, const std::atomic<Nanos>& now) : pacer_(pacer), now_(now) {}
  Result<std::string, std::string> operator()(const Payload& p) {
    entered_++;
    auto body = pacer_.body(std::span<const uint8_t>(p.bytes.data(), p.bytes.size()));
    std::vector<uint8_t> sent, chunk(65536);
    while (size_t n = body->read(chunk.data(), chunk.size())) {
      sent.insert(sent.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
      std::lock_guard lock(mu_);
      read_at_.push_back(now_.load());
    }
    if (sent.size() != p.bytes.size()) return Err(std::string("short body"));
    return testing::payload_key(sent);
  }
  uint64_t entered() const { return entered_.load(); }
  std::vector<Nanos> read_at() const {
    std::lock_guard lock(mu_);
    return read_at_;
  }

 private:
  yielding::Pacer& pacer_;
  const std::atomic<Nanos>& now_;
  std::atomic<uint64_t> entered_{0};
  mutable std::mutex mu_;
  std::vector<Nanos> read_at_;
};

TEST(YieldingPass, APaceCapsTheStreamsAtWhatItMovesInAMinuteOfFullPacks) {
  struct Case {
    const char* name;
    double throughput;  // the pace is 85 % of it
    uint64_t streams;
  };
  const std::vector<Case> cases = {
      {"the floor pace moves less than one pack a minute: one stream still runs", 0, 1},
      {"2.04 MB/s moves 3.6 packs a minute: rounded down", 2.4e6, 3},
      {"8.5 MB/s moves 15 packs a minute: never more than the tuner's count", 10e6, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::DirtyDrive d;
    testing::StillClock clock;
    yielding::Yield paced = paced_yield(clock.now, c.throughput);
    UploadBuffer buffer = UploadBuffer(d.stores(), d.key(), StreamCount{4, true}, clock.quiet_reader())
                              .yield_to(nothing_measured, std::move(paced));
    replays(d, 6);
    // The first calls wait until as many as the cap allows are in, so the streams are seen to overlap.
    testing::RecordingSink recorder;
    std::mutex mu;
    std::condition_variable cv;
    uint64_t arrived = 0;
    recorder.hold = [&] {
      std::unique_lock lock(mu);
      if (++arrived <= c.streams) {
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(60), [&] { return arrived >= c.streams; });
      }
    };
    auto shipped = buffer.flush(d.index(), [&](const Payload& p) { return recorder(p); });
    ASSERT_TRUE(shipped.ok()) << shipped.error().text();
    EXPECT_EQ(shipped->packs, 6u);
    EXPECT_EQ(recorder.most_at_once(), c.streams);
  }
}

TEST(YieldingPass, AWindowCappedByThePaceDoesNotTuneTheStreams) {
  // A tuned count of 2: the first ripe window only ends the start's mixed counts, the second,
  // undisturbed, climbs to 4. Every PUT takes 3 s of the clock, so a window is ripe after 4 packs.
  struct Case {
    const char* name;
    double throughput;
    size_t climbs;
  };
  const std::vector<Case> cases = {
      {"a pace of 8.5 MB/s leaves both streams", 10e6, 1},
      {"the floor pace runs one stream of two", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::DirtyDrive d;
    testing::StillClock clock;
    yielding::Yield paced = paced_yield(clock.now, c.throughput);
    UploadBuffer buffer = UploadBuffer(d.stores(), d.key(), StreamCount{2, false}, clock.quiet_reader())
                              .yield_to(nothing_measured, std::move(paced));
    replays(d, 30);
    testing::RecordingSink recorder;
    recorder.hold = [&] { clock.now += 3 * kSec; };
    StderrCapture cap;
    auto shipped = buffer.flush(d.index(), [&](const Payload& p) { return recorder(p); });
    ASSERT_TRUE(shipped.ok()) << shipped.error().text();
    EXPECT_EQ(shipped->packs, 30u);
    EXPECT_EQ(cap.count("pelkos: upload streams 2 -> 4: "), c.climbs) << cap.text();
    if (c.climbs == 0) {
      EXPECT_EQ(cap.count("upload streams"), 0u) << cap.text();
    }
  }
}

TEST(YieldingPass, TheFirstPassRampsTwoStreamsUntilTheDeadlineThenRunsTheTunersCount) {
  testing::DirtyDrive d;
  WatchedClock clock;
  const Nanos t0 = clock.now;
  UploadBuffer buffer = UploadBuffer(d.stores(), d.key(), StreamCount{4, true}, clock.reader())
                            .yield_to(nothing_measured, yielding::Yield{});
  const std::string released =
      "pelkos: upload stream ramp released at 2 after 2 s without a clear reading; running the tuner's count";
  replays(d, 6);
  StderrCapture cap;
  {
    Gate gate(clock.now);
    Flushing pass(buffer, d.index(), [&](const Payload& p) -> Result<std::string, std::string> {
      gate.pass();
      return testing::payload_key(p.bytes);
    }, [&] { gate.open(); });
    clock.watcher = pass.id();
    ASSERT_TRUE(eventually([&] { return gate.arrived() >= 2; }));
    // A nanosecond before the deadline, the cycles that look at it keep to the ramp's two.
    clock.now = t0 + 2 * kSec - 1;
    ASSERT_TRUE(clock.looked(clock.looks.load(), 2));
    EXPECT_EQ(gate.arrived(), 2u);
    clock.now = t0 + 2 * kSec;
    ASSERT_TRUE(eventually([&] { return gate.arrived() >= 4; }));
    EXPECT_EQ(gate.arrivals(), (std::vector<Nanos>{t0, t0, t0 + 2 * kSec, t0 + 2 * kSec}))
        << "two streams until the deadline, the tuner's four from it";
    // The release is reported by the controller's next ageing: the watch's next probe.
    clock.now += 200 * kMs;
    EXPECT_TRUE(eventually([&] { return cap.count(released) == 1; })) << cap.text();
    gate.open();
    auto shipped = pass.result();
    ASSERT_TRUE(shipped.ok()) << shipped.error().text();
    EXPECT_EQ(shipped->packs, 6u);
  }

  // The ramp ended for good: the next pass starts at the tuner's count.
  replays(d, 4, 100);
  Gate gate(clock.now);
  Flushing pass(buffer, d.index(), [&](const Payload& p) -> Result<std::string, std::string> {
    gate.pass();
    return testing::payload_key(p.bytes);
  }, [&] { gate.open(); });
  EXPECT_TRUE(eventually([&] { return gate.arrived() >= 4; }));
  gate.open();
  auto shipped = pass.result();
  ASSERT_TRUE(shipped.ok()) << shipped.error().text();
  EXPECT_EQ(shipped->packs, 4u);
  EXPECT_EQ(cap.count(released), 1u) << cap.text();
}

TEST(YieldingPass, TheWatchProbesEvery200MsOfTheClockAndEvery2sAfterFiveLostInARow) {
  testing::DirtyDrive d;
  WatchedClock clock;
  const Nanos t0 = clock.now;
  ScriptedProbe probe(clock, {Probed::lost(), Probed::lost(), Probed::lost(), Probed::lost(), Probed::lost(),
                              trip(20 * kMs)});
  UploadBuffer buffer = UploadBuffer(d.stores(), d.key(), StreamCount{1, true}, clock.reader())
                            .yield_to([&] { return probe(); }, yielding::Yield{});
  d.add(1000, 1);
  StderrCapture cap;
  Gate gate(clock.now);
  Flushing pass(buffer, d.index(), [&](const Payload& p) -> Result<std::string, std::string> {
    gate.pass();
    return testing::payload_key(p.bytes);
  }, [&] { gate.open(); });
  // Its pack is held in the sink: the pass began at t0 and its watch runs.
  ASSERT_TRUE(eventually([&] { return gate.arrived() == 1; }));

  // The period before each probe: 200 ms from the pass's start and from each reading, 2 s after
  // the fifth lost reading in a row, 200 ms again once one is measured.
  const std::vector<Nanos> periods = {200 * kMs, 200 * kMs, 200 * kMs, 200 * kMs, 200 * kMs, 2 * kSec, 200 * kMs};
  Nanos from = t0;
  for (size_t k = 0; k < periods.size(); ++k) {
    SCOPED_TRACE("probe " + std::to_string(k + 1));
    if (k > 0) {
      // The watch has taken in the last reading and waits: a nanosecond short of the period, it
      // looks and does not probe.
      ASSERT_TRUE(clock.looked(probe.calls()[k - 1].looks, 3));
      clock.now = from + periods[k] - 1;
      ASSERT_TRUE(clock.looked(clock.looks.load(), 2));
      ASSERT_EQ(probe.calls().size(), k);
    }
    clock.now = from + periods[k];
    ASSERT_TRUE(eventually([&] { return probe.calls().size() > k; }));
    EXPECT_EQ(probe.calls()[k].at, from + periods[k]);
    from = probe.calls()[k].at;
  }
  EXPECT_EQ(cap.count("pelkos: upload delay probe lost 5 in a row; not yielding until it answers"), 1u)
      << cap.text();

  // The pass ends while its watch waits on a clock that stands still.
  gate.open();
  ASSERT_TRUE(eventually([&] { return pass.done(); }));
  auto shipped = pass.result();
  ASSERT_TRUE(shipped.ok()) << shipped.error().text();
  EXPECT_EQ(shipped->packs, 1u);
  EXPECT_EQ(probe.calls().size(), periods.size());
}

TEST(YieldingPass, TheFirstPassPausesEveryPackBodyFor400Ms) {
  testing::DirtyDrive d;
  WatchedClock clock;
  const Nanos t0 = clock.now;
  ScriptedProbe probe(clock, {});
  UploadBuffer buffer = UploadBuffer(d.stores(), d.key(), StreamCount{2, true}, clock.reader())
                            .yield_to([&] { return probe(); }, yielding::Yield{});
  replays(d, 2);
  PacedSink sink(buffer.pacer(), clock.now);
  Flushing pass(buffer, d.index(), [&](const Payload& p) { return sink(p); },
                [&] { buffer.pacer().apply(false, 0, std::nullopt); });
  ASSERT_TRUE(eventually([&] { return sink.entered() == 2 && buffer.pacer().take_held_back(); }));
  // A nanosecond before its end the pause still holds, and the watch's probe applies it again.
  clock.now = t0 + 400 * kMs - 1;
  ASSERT_TRUE(eventually([&] { return probe.calls().size() == 1; }));
  ASSERT_TRUE(clock.looked(probe.calls()[0].looks, 3));
  EXPECT_EQ(buffer.pacer().total_read(), 0u);
  clock.now = t0 + 400 * kMs;
  ASSERT_TRUE(eventually([&] { return pass.done(); }));
  auto shipped = pass.result();
  ASSERT_TRUE(shipped.ok()) << shipped.error().text();
  EXPECT_EQ(shipped->packs, 2u);
  EXPECT_EQ(buffer.pacer().total_read(), shipped->bytes);
  EXPECT_EQ(sink.read_at(), (std::vector<Nanos>{t0 + 400 * kMs, t0 + 400 * kMs})) << "no byte left in the pause";
}

TEST(YieldingPass, TheWatchFeedsThePacersTotalToTheControllerAndAppliesItsPace) {
  testing::DirtyDrive d;
  WatchedClock clock;
  const Nanos t0 = clock.now;
  // A floor of 20 ms from the first pass's pause, then 30 ms over it three times.
  ScriptedProbe probe(clock, {trip(20 * kMs), trip(50 * kMs), trip(50 * kMs), trip(50 * kMs)});
  UploadBuffer buffer = UploadBuffer(d.stores(), d.key(), StreamCount{1, true}, clock.reader())
                            .yield_to([&] { return probe(); }, yielding::Yield{});
  d.add(1000, 1);
  StderrCapture cap;
  Gate gate(clock.now);
  Flushing pass(buffer, d.index(), [&](const Payload& p) -> Result<std::string, std::string> {
    gate.pass();
    return testing::payload_key(p.bytes);
  }, [&] {
    gate.open();
    buffer.pacer().apply(false, 0, std::nullopt);
  });
  ASSERT_TRUE(eventually([&] { return gate.arrived() == 1; }));

  // Another upload's body, read by the test between the probes: 256 KiB before each of the last two.
  const std::vector<uint8_t> bytes(1 << 20, 7);
  auto body = buffer.pacer().body(bytes);
  std::vector<uint8_t> out(65536);
  auto read_chunks = [&](int n) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(body->read(out.data(), out.size()), 65536u);
  };
  const std::vector<std::pair<Nanos, int>> steps = {{250 * kMs, 0}, {450 * kMs, 4}, {650 * kMs, 4}, {850 * kMs, 0}};
  for (size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE("probe " + std::to_string(k + 1));
    clock.now = t0 + steps[k].first;
    ASSERT_TRUE(eventually([&] { return probe.calls().size() > k; }));
    ASSERT_TRUE(clock.looked(probe.calls()[k].looks, 3));
    read_chunks(steps[k].second);
  }
  // 512 KiB in the 400 ms the throughput samples span: 1.31 MB/s, cut by 15 %.
  EXPECT_EQ(cap.count("pelkos: upload pace unpaced -> 8.9 Mbps: added delay 30 ms over floor 20 ms"), 1u)
      << cap.text();

  // The pacer now runs at 1,114,112 B/s: the burst of 64 KiB goes at once, the next 64 KiB waits
  // for its 58.8 ms on the clock.
  EXPECT_FALSE(buffer.pacer().take_held_back());
  read_chunks(1);
  EXPECT_FALSE(buffer.pacer().take_held_back());
  std::atomic<bool> read{false};
  std::thread next([&] {
    body->read(out.data(), out.size());
    read = true;
  });
  EXPECT_TRUE(eventually([&] { return buffer.pacer().take_held_back(); }));
  EXPECT_FALSE(read.load());
  clock.now += 59 * kMs;
  EXPECT_TRUE(eventually([&] { return read.load(); }));
  if (!read.load()) buffer.pacer().apply(false, 0, std::nullopt);
  next.join();
  EXPECT_EQ(buffer.pacer().total_read(), 10u * 65536);
  body.reset();

  gate.open();
  auto shipped = pass.result();
  ASSERT_TRUE(shipped.ok()) << shipped.error().text();
}

}  // namespace
}  // namespace pelk::upload
