// The watcher of one shipping pass: while the pass runs and nothing lands, it says how much is
// owed and why nothing moves, at the growing intervals of the owed tracker it shares with the
// worker. Any landing starts the intervals over.
//
// Thread-safety: runs on a thread of its own beside the pass; it only reads the pass's counters
// and takes the tracker's lock.
#pragma once

#include <functional>
#include <string>

#include "daemon/service/write/upload/owed.h"
#include "daemon/service/write/upload/pass_counters.h"

namespace pelk::service::upload {

inline constexpr std::chrono::milliseconds kWatchPeriod{250};

// Returns once the pass has ended. `now` is the clock its measures are taken on; its waits of
// 250 ms end early when the pass ends.
void watch_owed(PassCounters& pass, SharedOwed& tracker, const std::string& label, const std::function<Instant()>& now);

}  // namespace pelk::service::upload
