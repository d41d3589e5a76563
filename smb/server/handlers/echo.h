// The ECHO handler: answers at once with the four-byte body. It reads nothing, looks nothing up and
// takes no lock, so it answers with SessionId 0 too (a signed ECHO on a session has had its
// signature checked before it gets here). Thread-safe: no state.
#pragma once

#include <cstdint>
#include <span>

#include <asio/awaitable.hpp>

#include "smb/protocol/header.h"
#include "smb/server/handlers/handler_response.h"
#include "smb/server/handlers/request_context.h"

namespace pelk::smb {

asio::awaitable<HandlerResponse> handle_echo(RequestContext& ctx, const Smb2Header& header,
                                             std::span<const uint8_t> request);

}  // namespace pelk::smb
