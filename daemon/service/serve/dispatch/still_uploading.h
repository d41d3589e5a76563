// A change the index refused because another device is still uploading the file: the index's
// triggers abort with "uploading-elsewhere", which means nothing to a person. Whatever operation
// ran into it answers the same refusal instead.
#pragma once

#include <cstdint>
#include <string_view>

#include "daemon/service/serve/wire/reply.h"

namespace pelk::service {

inline constexpr uint8_t kStillUploadingStatus = 0xF6;
inline constexpr std::string_view kStillUploadingText =
    "That file is still uploading from another device, so it cannot be changed, moved or deleted until the "
    "upload finishes.";

// The refusal (status 0xF6, class app-compat) when the error's text carries the index's abort
// text; the error unchanged otherwise.
wire::OpError worded(wire::OpError error);

}  // namespace pelk::service
