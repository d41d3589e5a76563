// Upload bodies read through the shared pacer, and connect probes read as the delay controller's
// round trips.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "daemon/core/durability/yielding/pacer.h"
#include "daemon/remote/s3/connect_probed.h"
#include "daemon/remote/s3/r2.h"
#include "daemon/remote/s3/yielding_pacer.h"
#include "testing/eventually.h"
#include "testing/moto.h"
#include "testing/still_clock.h"

namespace pelk::s3 {
namespace {

using namespace std::chrono_literals;
using yielding::Probed;

// A connection counts as measured even when its local address is unknown; the path is then empty.
// No answer becomes a lost trip, while a probe that was not ready says nothing about the network
// and becomes no measurement.
TEST(ProbedOf, ConnectSamplesBecomeRoundTripsThroughTheLocalAddress) {
  struct Case {
    ConnectSample sample;
    Probed::Trip trip;
    std::chrono::nanoseconds round_trip;
    std::optional<std::string> path;
  };
  const std::vector<Case> cases = {
      {{ConnectSample::Kind::Connected, 3ms, "192.0.2.7"}, Probed::Trip::Measured, 3ms, "192.0.2.7"},
      {{ConnectSample::Kind::Connected, 41ms, "2001:db8::7"}, Probed::Trip::Measured, 41ms, "2001:db8::7"},
      {{ConnectSample::Kind::Connected, 5ms, std::nullopt}, Probed::Trip::Measured, 5ms, std::nullopt},
      {{ConnectSample::Kind::NoAnswer, 0ms, std::nullopt}, Probed::Trip::Lost, 0ms, std::nullopt},
      {{ConnectSample::Kind::NotReady, 0ms, std::nullopt}, Probed::Trip::NotMeasured, 0ms, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.sample.kind));
    const Probed p = probed_of(c.sample);
    EXPECT_EQ(p.trip, c.trip);
    EXPECT_EQ(p.round_trip, c.round_trip);
    EXPECT_EQ(p.path, c.path);
  }
}

TEST(YieldingPacer, BodiesAreReadThroughTheSharedPacer) {
  testing::StillClock clock;
  yielding::Pacer shared(clock.reader(), 1ms);
  YieldingPacer pacer(shared);
  const Bytes body(100'000, 7);
  // Sets a pause that ends 1'000'000'000 past the clock's present value. The later call without an
  // end lifts it.
  shared.apply(false, 0, clock.now + 1'000'000'000);
  // Atomic because the test looks at the count while the reader thread may be adding to it.
  std::atomic<size_t> read{0};
  std::thread reader([&] {
    std::unique_ptr<Paced> paced = pacer.body(body);
    // Larger than the 100,000 byte body, so the buffer never limits a read.
    Bytes out(1 << 20);
    while (size_t n = paced->read(out.data(), out.size())) read += n;
  });
  // Checked before the count, as a zero there could otherwise just mean that the reader had not
  // begun.
  ASSERT_TRUE(clock.seen(2));
  EXPECT_EQ(read.load(), 0u);  // held by the pause
  shared.apply(false, 0, std::nullopt);
  reader.join();
  EXPECT_EQ(read.load(), body.size());
  // The shared pacer counted each byte, so none was read around it.
  EXPECT_EQ(shared.total_read(), body.size());
  EXPECT_TRUE(shared.take_held_back());
}

// Sends a real PUT to a local S3 server while the shared pacer is paused, then reads the object
// back.
TEST(YieldingPacer, APutPayloadWaitsOutThePauseAndSendsEveryByteThroughIt) {
  std::string why;
  std::unique_ptr<testing::MotoServer> server = testing::MotoServer::start(&why);
  ASSERT_NE(server, nullptr) << why;
  ASSERT_TRUE(server->create_bucket("drive", &why)) << why;
  R2 client("127.0.0.1:" + std::to_string(server->port()), "drive", "AKIDTEST", "SECRETTEST");

  testing::StillClock clock;
  yielding::Pacer shared(clock.quiet_reader(), 1ms);
  YieldingPacer pacer(shared);
  Bytes payload(1 << 20);
  // The pattern runs 1, 32, 63 and so on, modulo 256, and neighbouring bytes differ, so bytes
  // swapped or shifted by a few places would show in the final comparison.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 31 + 1);
  shared.apply(true, 1e9, clock.now + 1'000'000'000);

  std::optional<Result<std::pair<std::string, Timed>, R2Error>> put;
  std::atomic<bool> done{false};
  std::thread putter([&] {
    put.emplace(client.put_payload(payload, &pacer));
    done = true;
  });
  // Once the pacer reports that it held a body back, the PUT is known to have reached the pause,
  // and the two checks below mean something.
  ASSERT_TRUE(testing::eventually([&] { return shared.take_held_back(); }));
  EXPECT_FALSE(done);
  EXPECT_EQ(shared.total_read(), 0u);
  // Same first two arguments as before, so only the pause changes.
  shared.apply(true, 1e9, std::nullopt);
  putter.join();
  ASSERT_TRUE(put->ok()) << put->error().text();
  // Exactly one payload's worth: the body went through the pacer once, in full.
  EXPECT_EQ(shared.total_read(), payload.size());
  auto stored = client.get((*put)->first, payload.size());
  ASSERT_TRUE(stored.ok()) << stored.error().text();
  EXPECT_EQ(stored->bytes, payload);
}

}  // namespace
}  // namespace pelk::s3
