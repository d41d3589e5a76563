/*
 * Counts one refused open: the total, time and last name move each time, the name set only below
 * its limit.
 */
#include "daemon/service/read/files/refusals.h"

namespace pelk::service {

void record_refusal(Daemon::RefusalTally& tally, const std::string& name, std::chrono::steady_clock::time_point now) {
  tally.total++;
  if (tally.names.size() < kDistinctRefusals) tally.names.insert(name);
  tally.last = now;
  tally.last_name = name;
}

}  // namespace pelk::service
