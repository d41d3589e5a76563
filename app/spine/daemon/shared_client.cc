/*
 * Wraps one construction in a function-local static, so a first call that finds no claimable group
 * container leaves null for the process's life.
 */
#include "app/spine/daemon/shared_client.h"

namespace pelk::app {

std::optional<DaemonClient> makeSharedDaemonClient(const platform::Places& places) {
  if (!places.claim_group()) return std::nullopt;
  return DaemonClient(places.daemon_socket(), 30);
}

const DaemonClient* sharedDaemonClient(const platform::Places& places) {
  static const std::optional<DaemonClient> shared = makeSharedDaemonClient(places);
  return shared ? &*shared : nullptr;
}

}  // namespace pelk::app
