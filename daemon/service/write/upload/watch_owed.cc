/*
 * Polls a pass's landed count against the last value seen and measures quiet from the last change,
 * on the caller's clock. A line goes out only when both that quiet and the shared tracker allow
 * it.
 */
#include "daemon/service/write/upload/watch_owed.h"

#include <cstdint>

#include "daemon/service/serve/log/daemon_log.h"

namespace pelk::service::upload {

void watch_owed(PassCounters& pass, SharedOwed& tracker, const std::string& label,
                const std::function<Instant()>& now) {
  uint64_t landed = pass.landed.load();
  Instant start = now();
  while (!pass.ended(kWatchPeriod)) {
    const uint64_t seen = pass.landed.load();
    if (seen != landed) {
      tracker.reset();
      landed = seen;
      start = now();
      continue;
    }
    const Instant at = now();
    const auto quiet = std::chrono::duration_cast<std::chrono::seconds>(at - start);
    // Quiet is cut to whole seconds, so 1.9 s counts as 1 and stays silent. The short circuit
    // means the tracker is not asked before 2 s have passed.
    if (quiet < std::chrono::seconds(2) || !tracker.due(at)) continue;
    std::string reason;
    if (pass.in_flight.load() > 0) {
      reason = "the upload is still waiting on the backend";
    } else if (quiet < std::chrono::seconds(60)) {
      reason = "no upload is under way, this Mac is still packing it";
    } else {
      reason = "no upload is under way, and packing on this Mac has run so far past its cost that it looks stalled";
    }
    say(label + ": " + std::to_string(pass.owed >> 20) + " MB owed and not shipped: nothing has landed for " +
        std::to_string(quiet.count()) + "s and " + reason);
  }
}

}  // namespace pelk::service::upload
