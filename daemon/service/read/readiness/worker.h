// The readiness thread of a drive: residency counters recounted once, then rounds forever that
// extend folder pins to items that landed under them, weigh what is kept offline against the
// disk, fetch pinned files that still miss bytes, probe pinned block files and read pinned blocks
// back.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "daemon/core/index/index.h"
#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/read/readiness/sweep.h"
#include "daemon/service/read/verify/verify.h"

namespace pelk::readiness {

// Recounts the per-file residency counters and the drive's resident-byte total where they disagree
// with the blocks, on the thread's own connection (none when it could not be opened).
void repair_residency(service::Daemon& drive, std::optional<index::Index> own, Clock::time_point started);

// What the worker keeps between its rounds.
struct Rounds {
  verify::ProbeTimes probe;
  std::optional<Clock::time_point> last_extension;
};

// One round, with the drive not converging; answers how long to sleep before the next.
Clock::duration round(const std::shared_ptr<service::Daemon>& drive, Rounds& rounds, const verify::Now& now);

// The worker: rounds forever, at the background priority.
[[noreturn]] void worker(const std::shared_ptr<service::Daemon>& drive);

// Extends folder pins, weighs and fetches pinned files missing bytes; logged, never failing.
void extend_weigh_and_warm(const std::shared_ptr<service::Daemon>& drive);

}  // namespace pelk::readiness
