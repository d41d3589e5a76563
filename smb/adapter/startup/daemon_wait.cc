/*
 * Two start-up loops that poll the daemon for its drives, sleeping on the given clock between
 * tries. until_listable() ends on a non-empty drive list or on a root listing that succeeds, with
 * no limit on tries; ask_again() takes a drive list and gives up after a fixed number of waits.
 * Both return the last list they got, which may be empty.
 */
#include "smb/adapter/startup/daemon_wait.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "platform/log.h"

namespace pelk::smb::adapter {
namespace {

asio::awaitable<void> sleep_for(TimerClock& clock, std::chrono::nanoseconds delay) {
  co_await wait_until(clock, clock.now() + delay.count());
}

// The reason without the failure id the link stamps on each failure ("[op {id}, class {class}]"):
// every try fails under an id of its own, and the same reason is said only once.
std::string lasting_reason(std::string reason) {
  // Removes every marker, so "refused [op 7, class 2] twice" becomes "refused twice". The search
  // resumes at the same offset because the erased text has closed up; a marker without its bracket
  // ends the loop and stays.
  for (size_t at = reason.find(" [op "); at != std::string::npos; at = reason.find(" [op ", at)) {
    const size_t end = reason.find(']', at);
    if (end == std::string::npos) break;
    reason.erase(at, end + 1 - at);
  }
  return reason;
}

}  // namespace

asio::awaitable<std::vector<DriveRecord>> until_listable(Daemon& fleet, TimerClock& clock) {
  std::chrono::seconds delay = kFirstDaemonWait;
  std::optional<std::string> said;
  std::vector<DriveRecord> drives;
  for (;;) {
    drives = co_await fleet.drives();
    if (!drives.empty()) break;
    auto root = co_await fleet.list(0);
    if (root.ok()) break;
    const std::string reason = root.error().debug();
    // An empty optional differs from every string, so the first failure is always logged. The line
    // carries the full reason with its id, while only the stripped form is compared and kept.
    if (said != lasting_reason(reason)) {
      log_line(fmt::format("pelkos-smb: nothing to serve yet ({}); waiting for the daemon instead of exiting", reason));
      said = lasting_reason(reason);
    }
    co_await sleep_for(clock, delay);
    // Doubling 8 s gives 16 s, which is cut to 15 s and stays there.
    delay = std::min(delay * 2, kLongestDaemonWait);
  }
  if (said) log_line("pelkos-smb: the daemon lists again; serving");
  co_return drives;
}

asio::awaitable<std::vector<DriveRecord>> ask_again(Daemon& fleet, TimerClock& clock, std::vector<DriveRecord> drives) {
  constexpr std::array<int, 5> kDelays = {1, 2, 4, 8, 15};
  if (!drives.empty()) co_return drives;
  // If every answer is empty the waits add up to 30 s before the last line is logged.
  for (int seconds : kDelays) {
    log_line(fmt::format("pelkos-smb: the daemon listed no drives; asking again in {} s", seconds));
    co_await sleep_for(clock, std::chrono::seconds(seconds));
    drives = co_await fleet.drives();
    if (!drives.empty()) co_return drives;
  }
  log_line("pelkos-smb: the daemon still lists no drives; serving pelkos.sock alone as one share that resumes no "
           "save, and each drive is served on its own as it opens");
  co_return drives;
}

}  // namespace pelk::smb::adapter
