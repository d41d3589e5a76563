/*
 * Fills the clock with real sources; of its two waits, nap ends early when the live client's bell
 * rings, while sleep runs its full time.
 */
#include "daemon/service/drives/credentials/lease_clock.h"

#include <thread>

namespace pelk::service {

LeaseClock LeaseClock::real() {
  LeaseClock c;
  c.moment = [] { return gateway::Moment::now(); };
  c.steady = [] { return std::chrono::steady_clock::now(); };
  c.nap = [](lease::LiveR2& live, std::chrono::nanoseconds d) { return live.nap(d); };
  c.sleep = [](std::chrono::nanoseconds d) { std::this_thread::sleep_for(d); };
  return c;
}

}  // namespace pelk::service
