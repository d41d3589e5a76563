/*
 * Puts the calling thread in the platform's background class and logs a refusal.
 */
#include "daemon/core/durability/yielding/priority.h"

#include <optional>
#include <string>

#include "platform/log.h"
#include "platform/threads.h"

namespace pelk::yielding {

void lower_thread_priority() {
  const std::optional<int> refused = platform::try_enter_background();
  // Success must return before first_time, or it could use up the single report.
  if (!refused || !first_time("yielding: background priority refused")) return;
  log_line("pelkos: cannot move upload threads to utility QoS (error " + std::to_string(*refused) +
           "); they stay at normal priority");
}

}  // namespace pelk::yielding
