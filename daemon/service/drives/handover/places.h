// Where the sign-in and drive handovers of the whole daemon look: the drives folder new drives
// are added to and the gateway address drives lease through. Start-up sets them once, before any
// socket is served.
//
// Thread-safety: set before the listeners start; read by connection threads afterwards.
#pragma once

#include <optional>
#include <string>

namespace pelk::service::handover {

struct Places {
  std::optional<std::string> drives_dir;  // PELKOS_DRIVES_DIR, or this Mac's own drives folder
  std::optional<std::string> gateway;     // none when PELK_GATEWAY_URL is unset
};

void set_places(Places places);
const Places& places();

}  // namespace pelk::service::handover
