// The drives a fleet serves now, in slot order: what the cache figures are summed over.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "daemon/service/serve/fleet/fleet.h"

namespace pelk::service::room {

std::vector<std::shared_ptr<Daemon>> serving_drives(const Fleet& fleet);

// The serving drive with this id; none when no drive the fleet serves has it.
std::shared_ptr<Daemon> serving_drive(const Fleet& fleet, std::string_view id);

}  // namespace pelk::service::room
