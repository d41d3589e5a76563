// Operation 48: adding a drive to this Mac. A received drive comes with the one stanza sealed to
// this Mac; a drive this Mac creates gets a fresh key sealed to it. The drive folder is made whole
// in a work folder beside it and renamed into place, so a failure leaves nothing at the target.
// The new drive is served from the next start.
//
// Thread-safety: takes no lock; two requests for one drive race on the work folder and the
// second rename fails with its error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "daemon/service/serve/fleet/fleet.h"
#include "daemon/service/serve/wire/connection_handler.h"

namespace pelk::service::handover {

inline constexpr size_t kDriveIdLength = 26;

// 26 characters of the lower-case Crockford alphabet.
bool drive_id_ok(std::string_view id);

// Body: text drive id, text label, text stanza (empty for a new drive). Answers the byte 1 when it
// added the drive, 0 when the drive is here already.
wire::OpResult adopt(Fleet& fleet, const wire::Request& request, const std::optional<std::string>& drives_dir);

}  // namespace pelk::service::handover
