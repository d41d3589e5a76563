/*
 * Asks the fleet which drives are served, keeps those whose name equals the transfer's, and sends
 * a pin to the single match over its own socket. The fleet comes first because the socket's name
 * is built from the id in its reply. The functions return nothing, so the log line is the only
 * sign of how a retry ended.
 */
#include "app/views/tray/model/transfer_retry.h"

#include <vector>

#include "app/spine/daemon/drive_records.h"
#include "app/spine/daemon/pin_request.h"
#include "app/spine/daemon/shared_client.h"
#include "platform/desktop/app_log.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace pelk::app::views {
namespace {

// A pin reply this long or longer is the daemon's answer that the file does not fit the budget.
constexpr size_t kRefusalBytes = 8;

// No client, a failed request and an undecodable reply all give an empty list, so the caller
// counts zero matches.
std::vector<DriveInfo> servedDrives(const DaemonRequesting* fleet) {
  if (!fleet) return {};
  auto reply = fleet->request(DaemonOp::drives, {});
  if (!reply.ok()) return {};
  return decodeDriveList(*reply).value_or(std::vector<DriveInfo>{});
}

}  // namespace

RetryPlaces RetryPlaces::live() {
  const platform::Places places = platform::Places::from_environment();
  RetryPlaces out;
  out.fleet = sharedDaemonClient(places);
  if (places.claim_group().ok()) out.container = places.group();
  return out;
}

void retryTransfer(const models::Transfer& transfer, const RetryPlaces& places) {
  const desktop::AppLogger log = desktop::appLogger("host");
  std::vector<DriveInfo> named;
  for (DriveInfo& drive : servedDrives(places.fleet)) {
    if (drive.name == transfer.drive) named.push_back(std::move(drive));
  }
  // Guards both named.front() and *places.container below. Names need not be unique, and two
  // matches leave no way to choose a socket.
  if (named.size() != 1 || !places.container) {
    log.error("try again on %{public}s sent nothing: %ld served drive(s) are named %{public}s", transfer.path,
              named.size(), transfer.drive);
    return;
  }
  const DaemonClient own(platform::join(*places.container, platform::drive_socket_name(named.front().id)),
                         kRetrySeconds);
  auto reply = own.request(DaemonOp::pin, pinRequest(transfer.fileID, true));
  if (!reply.ok()) {
    log.error("try again on %{public}s failed: %{public}s", transfer.path, reply.error().description());
  } else if (reply->size() >= kRefusalBytes) {
    log.error("try again on %{public}s refused: over the cache budget", transfer.path);
  } else {
    log.log("try again on %{public}s", transfer.path);
  }
}

void retryTransfer(const models::Transfer& transfer) { retryTransfer(transfer, RetryPlaces::live()); }

}  // namespace pelk::app::views
