/*
 * Two polling loops hold an eject back: one until the drive falls quiet, the other until its saves
 * have ended. Each round fetches a fresh report, gives up at once if none comes, and tests for
 * success before it tests the budget, so a drive that settles during the last sleep still counts.
 * Waiting time comes from the monotonic clock, so setting the system clock cannot stretch or cut a
 * budget; the wall clock goes only to savingWrites.
 */
#include "app/spine/mounting/eject/eject_quiet.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace pelk::mounting {

namespace {

constexpr const char* kNoAnswer = "PELK DRIVE did not answer";
// Floor for each sleep, so a remainder near zero cannot turn a loop into a spin.
constexpr double kLeastSleep = 0.001;
constexpr double kBusyPause = 0.01;
constexpr double kQuietEnough = 0.05;
constexpr double kSavedPause = 0.1;

}  // namespace

ActivityPolling ActivityPolling::live(const std::string& socket_path) {
  ActivityPolling p;
  p.fetch = [socket_path] { return fetchDriveActivity(socket_path, kActivitySeconds); };
  p.uptime = [] { return static_cast<double>(platform::monotonic_nanos()) / 1e9; };
  p.wallMs = [] { return static_cast<uint64_t>(platform::wall_millis()); };
  p.sleep = [](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); };
  return p;
}

EjectQuiet::Quiet waitForQuietMoment(const ActivityPolling& p) {
  using Q = EjectQuiet::Quiet;
  const double start = p.uptime();
  for (;;) {
    auto activity = p.fetch();
    if (!activity) return Q{Q::Kind::unknown, 0, 0, kNoAnswer};
    if (!activity->known) return Q{Q::Kind::unknown, 0, 0, "no mount on this drive reports its requests"};
    const double waited = p.uptime() - start;
    double pause = 0;
    if (activity->inFlight > 0) {
      if (waited >= kQuietBudgetSeconds) return Q{Q::Kind::busy, waited, activity->inFlight, {}};
      pause = kBusyPause;
    } else {
      const bool saving = !savingWrites(activity->writes, p.wallMs()).empty();
      const double quiet = static_cast<double>(activity->quietMs) / 1000.0;
      if (!saving && quiet >= kQuietEnough) return Q{Q::Kind::quiet, waited, 0, {}};
      if (waited >= kQuietBudgetSeconds) return Q{Q::Kind::busy, waited, 0, {}};
      // Without a save, sleep just long enough to complete the 50 ms: quietMs 30 gives 0.05 - 0.03
      // = 0.02 s.
      pause = saving ? kBusyPause : kQuietEnough - quiet;
    }
    // The time left caps the pause: at 1.995 s waited, a 0.01 s pause becomes 0.005 s.
    p.sleep(std::min(std::max(kQuietBudgetSeconds - waited, kLeastSleep), std::max(pause, kLeastSleep)));
  }
}

EjectQuiet::Waited waitUntilSaved(const ActivityPolling& p) {
  using W = EjectQuiet::Waited;
  const double start = p.uptime();
  for (;;) {
    auto activity = p.fetch();
    if (!activity) return W{W::Kind::unknown, 0, kNoAnswer};
    const double waited = p.uptime() - start;
    if (savingWrites(activity->writes, p.wallMs()).empty()) return W{W::Kind::done, waited, {}};
    if (waited >= kSavedBudgetSeconds) return W{W::Kind::stillSaving, waited, {}};
    p.sleep(std::min(kSavedPause, std::max(kSavedBudgetSeconds - waited, kLeastSleep)));
  }
}

}  // namespace pelk::mounting
