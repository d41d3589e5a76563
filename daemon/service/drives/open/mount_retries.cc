/*
 * Retries drives that did not mount, first in five rounds with growing waits and then in a loop
 * with two intervals. The rounds end early once nothing is pending. After them the log names who
 * still waits, and the loop goes on for drives waiting on time and drives held elsewhere until
 * neither kind is left. Drives pending for another reason get no further attempts from here.
 */
#include "daemon/service/drives/open/mount_retries.h"

#include <algorithm>
#include <functional>
#include <string>

#include "daemon/service/serve/log/daemon_log.h"

namespace pelk::service {
namespace {

constexpr int64_t kFirstLateRetry = 60;
constexpr int64_t kLateRetry = 300;

bool any_pending(const Fleet& fleet) {
  for (size_t i = 0; i < fleet.size(); ++i) {
    if (fleet.slot(i)->pending()) return true;
  }
  return false;
}

bool any_waiting_on_time(const Fleet& fleet) {
  for (size_t i = 0; i < fleet.size(); ++i) {
    if (fleet.slot(i)->waits_on_time()) return true;
  }
  return false;
}

bool any_held_elsewhere(const Fleet& fleet) {
  for (size_t i = 0; i < fleet.size(); ++i) {
    if (fleet.slot(i)->held_elsewhere()) return true;
  }
  return false;
}

// "{count} drive(s) still waiting: {names}" for the slots chosen, or empty when there are none.
std::string names_where(const Fleet& fleet, const std::function<bool(const Slot&)>& chosen) {
  std::string joined;
  size_t count = 0;
  for (size_t i = 0; i < fleet.size(); ++i) {
    if (!chosen(*fleet.slot(i))) continue;
    joined += (joined.empty() ? "" : ", ") + fleet.slot(i)->name();
    ++count;
  }
  if (count == 0) return {};
  return std::to_string(count) + " drive(s) still waiting: " + joined;
}

}  // namespace

void mount_retries(Fleet& fleet, const RetrySleep& sleep) {
  // Rounds 2, 6, 14, 30 and 60 s after the start.
  for (int64_t wait : {2, 4, 8, 16, 30}) {
    sleep(wait);
    // Asked after the sleep, so a drive that opened by other means in the meantime needs no round.
    if (!any_pending(fleet)) return;
    fleet.mount_pending();
  }
  // Leaves out the two kinds that the loop below keeps trying, as "done retrying" would not be
  // true of them.
  const std::string waiting = names_where(
      fleet, [](const Slot& s) { return s.pending() && !s.waits_on_time() && !s.held_elsewhere(); });
  if (!waiting.empty()) {
    say("done retrying; " + waiting +
        ". Each one's reason is above, and a drive waiting on this Mac's key opens the moment the app hands it down");
  }
  const std::string on_time = names_where(fleet, [](const Slot& s) { return s.waits_on_time(); });
  if (!on_time.empty()) {
    say(on_time + ". Their store or credential did not answer, so they are tried again in " +
        std::to_string(kFirstLateRetry) + " s and then every " + std::to_string(kLateRetry / 60) + " min");
  }
  const std::string held = names_where(fleet, [](const Slot& s) { return s.held_elsewhere(); });
  if (!held.empty()) {
    say(held + ". Another process is writing their index, so they are tried again every " +
        std::to_string(kHeldRetrySeconds) + " s until it lets go");
  }
  // Two timetables on one clock: the held drives' short one and the others' long one.
  int64_t at = 0;
  int64_t on_time_due = kFirstLateRetry;
  int64_t held_due = kHeldRetrySeconds;
  for (;;) {
    const bool on_time_left = any_waiting_on_time(fleet);
    const bool held_left = any_held_elsewhere(fleet);
    if (!on_time_left && !held_left) return;
    int64_t next = on_time_left ? on_time_due : held_due;
    // Sleeps to the nearer due time. If the held interval were 25 s, the wakes would come at 25,
    // 50, 60 and 75: the late retry at 60 does not move the held one.
    if (held_left) next = std::min(next, held_due);
    sleep(next - at);
    // The clock adds up the sleeps asked for; time spent mounting is not counted.
    at = next;
    if (held_left && at >= held_due) {
      fleet.mount_held_elsewhere();
      held_due = at + kHeldRetrySeconds;
    }
    if (on_time_left && at >= on_time_due) {
      fleet.mount_waiting_on_time();
      on_time_due = at + kLateRetry;
    }
  }
}

}  // namespace pelk::service
