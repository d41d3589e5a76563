// sharedDaemonClient: the application's one client on the fleet socket "pelkos.sock", 30-second
// limit, made on first use from the suite's places; none when the group container cannot be
// claimed.
//
// Thread-safety: the first call makes it once; any thread may call it.
#pragma once

#include <optional>

#include "app/spine/daemon/daemon_client.h"
#include "platform/paths.h"

namespace pelk::app {

// The shared client of the process, built over the places of the first call.
const DaemonClient* sharedDaemonClient(const platform::Places& places);
// The same construction, unshared: what the shared one is made of.
std::optional<DaemonClient> makeSharedDaemonClient(const platform::Places& places);

}  // namespace pelk::app
