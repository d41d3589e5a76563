/*
 * Compares the daemon's drives with the Served record on each tick and brings up those still
 * without a share. A drive that is refused, or rejected by the server, is recorded so that it is
 * not tried again; one that cannot be stood up stays unrecorded, which is what makes the next tick
 * retry it. A served drive also enters keys, shares and claims, and the files are written once
 * after the loop, if something changed.
 */
#include "smb/adapter/startup/new_drives.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>
#include <fmt/format.h>

#include "platform/files.h"
#include "platform/log.h"
#include "smb/adapter/service/journal_watch.h"
#include "smb/server/state/share_key.h"

namespace pelk::smb::adapter {

asio::awaitable<void> new_drive_tick(NewDrives& task) {
  Served& served = task.served;
  // A copy taken before anything in the tick can alter shares; the comparison after the loop needs
  // the old state.
  const ShareList before = served.shares;
  const std::vector<DriveRecord> drives = co_await task.fleet->drives();
  for (Unserved& next : served.unserved(drives)) {
    if (std::optional<std::string> refused = share_refusal(next.name, next.drive, served.keys)) {
      served.record(next.drive.id, next.name);
      say_not_served(next.name, *refused);
      continue;
    }
    auto stood = co_await stand_up(next.name, next.drive, task.daemon_socket, task.scratch_root, task.setup);
    if (!stood.ok()) {
      // insert reports true only for an id not yet in the set, so later ticks retry silently.
      if (task.said_waiting.insert(next.drive.id).second) {
        log_line(fmt::format("pelkos-smb: {}: the daemon opened it but it cannot be served yet: {}; retrying", next.name,
                             stood.error()));
      }
      continue;
    }
    StoodUp up = std::move(stood).value();
    // Recorded before add_share, so a share the server rejects is not tried again either.
    served.record(next.drive.id, next.name);
    if (auto added = task.server->config().add_share(std::move(up.share)); !added.ok()) {
      say_not_served(next.name, added.error().message());
      continue;
    }
    // Updated inside the loop, so share_refusal sees this name when it checks the next drive of
    // the same tick.
    served.keys.insert(share_key(next.name));
    served.shares[next.drive.id] = next.name;
    served.claims.claim(next.drive, next.name);
    log_line(fmt::format("pelkos-smb: {}: opened after startup; now served, {} items", next.name, up.root_entries));
    if (up.journal) {
      asio::co_spawn(co_await asio::this_coro::executor, watch_journal(next.name, up.journal, task.server),
                     asio::detached);
    }
  }
  if (served.shares != before) publish_shares(task.shares_path, served.shares);
  if (served.claims.dirty()) served.claims.save(platform::join(platform::folder_of(task.shares_path), "smb-claims"));
}

asio::awaitable<void> serve_new_drives(std::shared_ptr<NewDrives> task, std::shared_ptr<TimerClock> clock) {
  for (;;) {
    // The wait is counted from the end of the previous tick, so a slow tick delays the next one
    // and two never overlap.
    co_await wait_until(*clock, clock->now() + std::chrono::nanoseconds(kNewDriveTick).count());
    co_await new_drive_tick(*task);
  }
}

}  // namespace pelk::smb::adapter
