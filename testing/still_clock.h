// StillClock: a monotonic clock that moves only when the test moves it, and counts how often the
// code under test read it, so that a test can wait until that code has looked at the present
// instant instead of waiting out real time.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/clock.h"
#include "testing/eventually.h"

namespace pelk::testing {

struct StillClock {
  std::atomic<int64_t> now{1'000'000'000};
  std::atomic<uint64_t> reads{0};

  // A reading that counts.
  platform::NanosClock reader() {
    return [this] {
      reads++;
      return now.load();
    };
  }
  // A reading that does not count, for a party whose looks the test does not wait on.
  platform::NanosClock quiet_reader() {
    return [this] { return now.load(); };
  }
  // Returns once the clock has been read `more` further times since `from` (or since this call),
  // or `stop` holds; false when neither came within a bound no machine reaches.
  template <typename Stop>
  bool seen_from(uint64_t from, uint64_t more, Stop stop) const {
    return eventually([&] { return reads.load() >= from + more || stop(); });
  }
  bool seen(uint64_t more) const {
    return seen_from(reads.load(), more, [] { return false; });
  }
};

}  // namespace pelk::testing
