// The OPLOCK_BREAK handler: the server grants no oplocks or leases, so an acknowledgment is
// answered with the fixed 24-byte body, level none, whatever the request names.
// Thread-safe: no state.
#pragma once

#include <cstdint>
#include <span>

#include <asio/awaitable.hpp>

#include "smb/protocol/header.h"
#include "smb/server/handlers/handler_response.h"
#include "smb/server/handlers/request_context.h"

namespace pelk::smb {

asio::awaitable<HandlerResponse> handle_oplock_break(RequestContext& ctx, const Smb2Header& header,
                                                     std::span<const uint8_t> request);

}  // namespace pelk::smb
