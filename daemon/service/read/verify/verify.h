// Verifying what is kept offline, run between the readiness worker's other steps: a probe that
// checks in small steps that the block files of pinned blocks still exist, and an hourly read-back
// pass that reads every pinned block back and checks its bytes. Blocks found deleted or damaged are
// given back to the fetch path; a file holding a block that nothing can fetch again is kept in the
// drive's damaged set. Both stop as soon as a client reads from the drive.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "daemon/service/serve/fleet/drive.h"

namespace pelk::verify {

using Clock = std::chrono::steady_clock;
using Now = std::function<Clock::time_point()>;

inline constexpr uint64_t kProbeChecks = 512;
inline constexpr uint32_t kSampledAbove = 256;
inline constexpr uint32_t kSamples = 64;
inline constexpr uint32_t kWalkWindow = 64;
inline constexpr uint32_t kReadBackWindow = 256;
inline constexpr uint64_t kReadBackBytes = 8388608;
inline constexpr auto kPassEvery = std::chrono::seconds(3600);

// A client read from the drive less than 2 s before `now`.
bool read_lately(service::Daemon& drive, Clock::time_point now);

// The readiness worker's own instants for the probe.
struct ProbeTimes {
  Clock::time_point due;
  std::optional<Clock::time_point> last_finished;
};

// One probe step: at most 512 block checks, then the probe is due again four times as long after
// the step as the step took.
void probe_step(service::Daemon& drive, ProbeTimes& times, const Now& now);

// One read-back batch (at most 256 blocks, about 8 MiB); false when an index or cache error ended
// it, leaving the pass where it was.
bool read_back_step(service::Daemon& drive, Clock::time_point now);

}  // namespace pelk::verify
