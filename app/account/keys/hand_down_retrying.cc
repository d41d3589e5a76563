/*
 * Repeats the key hand-down on the calling thread until it succeeds, the daemon proves to be
 * answering, or the next wait would not fit. The last attempt's result is returned with the number
 * of attempts made.
 */
#include "app/account/keys/hand_down_retrying.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/clock.h"

namespace pelk::app {

HandDownClock HandDownClock::system() {
  return {[] { return static_cast<double>(platform::monotonic_nanos()) / 1e9; },
          [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }};
}

double handDownWait(int64_t attempt) {
  // The exponent stops at 16, so a huge attempt count stays finite: attempt 4 gives 0.5 x 2^3 = 4,
  // attempt 6 gives 16, cut to 8.
  return std::min(0.5 * std::ldexp(1.0, static_cast<int>(std::min<int64_t>(attempt - 1, 16))), 8.0);
}

HandDownOutcome handDownRetrying(const DaemonRequesting& client, double budget, const HandDownClock& clock,
                                 const account::DeviceIdentity& identity) {
  const double deadline = clock.now() + budget;
  for (int64_t attempt = 1;; ++attempt) {
    auto result = account::DaemonDriveKeys::handDown(client, identity);
    if (result.ok()) return {std::move(result), attempt};
    // A daemon that answers its drive list is up: the failure is not one of a daemon still starting.
    if (client.request(DaemonOp::drives, {}).ok()) return {std::move(result), attempt};
    const double wait = handDownWait(attempt);
    if (clock.now() + wait > deadline) return {std::move(result), attempt};
    clock.sleep(wait);
  }
}

}  // namespace pelk::app
