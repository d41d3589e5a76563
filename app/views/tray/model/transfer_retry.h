// retryTransfer: the "try again" of a stopped transfer. The fleet names the served drives
// (operation 8); when exactly one of them carries the transfer's drive name, the file is pinned
// again (operation 5, kept offline) through that drive's own socket in the group container, which
// restarts its download. Nothing is shown to the person: the row changes when the daemon's
// transfer report does. Each way it ends has its own "host" log line: the daemon's error, the
// refusal over the cache budget (a reply of 8 bytes or more carries the daemon's figures), the
// acceptance, or nothing sent with the number of drives of that name (0 when the fleet did not
// answer).
//
// Thread-safety: blocking socket calls; callers run it in a task of their own off the GUI thread
// and do not wait for it. Any number may run at once.
#pragma once

#include <optional>
#include <string>

#include "app/models/transfer.h"
#include "app/spine/daemon/daemon_client.h"

namespace pelk::app::views {

// A drive's pin waits this long for each send and each receive.
inline constexpr double kRetrySeconds = 30;

struct RetryPlaces {
  // The shared client of the fleet socket; none without a group container.
  const DaemonRequesting* fleet = nullptr;
  // The group container, where each drive's socket is; none when it cannot be claimed.
  std::optional<std::string> container;

  // The application's: the shared client and the claimed container of the person's places.
  static RetryPlaces live();
};

void retryTransfer(const models::Transfer& transfer, const RetryPlaces& places);
// The same over the live places.
void retryTransfer(const models::Transfer& transfer);

}  // namespace pelk::app::views
