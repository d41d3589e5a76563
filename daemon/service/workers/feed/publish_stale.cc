/*
 * Updates one lock-guarded record in three ways: clears it, swaps the reason while leaving the
 * start time, or starts a fresh one at `now`.
 */
#include "daemon/service/workers/feed/publish_stale.h"

namespace pelk::service {

void publish_stale(Guarded<std::optional<Daemon::Silence>>& record, std::optional<std::string> reason,
                   std::chrono::steady_clock::time_point now) {
  std::lock_guard hold(record.lock);
  if (!reason) {
    record.value.reset();
  } else if (record.value) {
    record.value->reason = std::move(*reason);
  } else {
    record.value = Daemon::Silence{now, std::move(*reason)};
  }
}

}  // namespace pelk::service
