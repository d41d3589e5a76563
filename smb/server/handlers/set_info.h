// The SET_INFO handler: changes an open's times, end of file and name (rename), and whether it is
// deleted when closed. Only file information is settable. Each class needs an access right of the
// open; the change goes to the open's handle or the share's backend, and the open's own path and
// delete-on-close flag are written only after the backend agreed. A rename prefers the backend's
// rename by identity and falls back to one by path, both honouring ReplaceIfExists. The deletion
// itself is CLOSE's. Thread-safe: no state of its own; the open's read lock is held around the
// handle's calls, its write lock only to store the new path or flag.
#pragma once

#include <cstdint>
#include <span>

#include <asio/awaitable.hpp>

#include "smb/protocol/header.h"
#include "smb/server/backend/records.h"
#include "smb/server/handlers/handler_response.h"
#include "smb/server/handlers/request_context.h"

namespace pelk::smb {

// The times of a FileBasicInformation buffer (at least 36 bytes): 0 and the sentinels
// 0xFFFFFFFFFFFFFFFF and 0xFFFFFFFFFFFFFFFE leave a time as it is.
FileTimes file_times_of(std::span<const uint8_t> basic_information);

asio::awaitable<HandlerResponse> handle_set_info(RequestContext& ctx, const Smb2Header& header,
                                                 std::span<const uint8_t> request);

}  // namespace pelk::smb
