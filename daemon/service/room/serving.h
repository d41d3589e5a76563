// The drives a fleet serves now, in slot order: what the cache figures are summed over.
#pragma once

#include <memory>
#include <vector>

#include "daemon/service/fleet/fleet.h"

namespace pelk::service::room {

std::vector<std::shared_ptr<Daemon>> serving_drives(const Fleet& fleet);

}  // namespace pelk::service::room
