// How the link turns a daemon's refusal status into the server's error kinds, and whether the
// status proves that the operation did not take effect (the reached flag is then cleared).
//
// Thread-safety: no state.
#pragma once

#include <cstdint>
#include <string_view>

#include "smb/protocol/smb_error.h"

namespace pelk::smb::adapter {

struct Refusal {
  SmbError error;
  bool not_done = false;  // the daemon says the operation did not take effect
};

// status: any reply status but success (0x80) and progress (0x81). A read (op 1 or 4) the daemon
// refused because the store refused this device's credential is AccessDenied.
Refusal map_refusal(uint8_t op, uint8_t status, std::string_view reason);

}  // namespace pelk::smb::adapter
