// run_command_handler: the handler of each command this server serves, chosen by the request's
// command. Commands it does not serve yet answer STATUS_NOT_SUPPORTED. Dispatch runs every request
// through it, and the handler tests run theirs the same way.
#pragma once

#include <cstdint>
#include <span>

#include <asio/awaitable.hpp>

#include "smb/protocol/header.h"
#include "smb/server/handlers/handler_response.h"
#include "smb/server/handlers/request_context.h"

namespace pelk::smb {

// `request` is the whole request, its 64-byte header first.
asio::awaitable<HandlerResponse> run_command_handler(RequestContext& ctx, const Smb2Header& header,
                                                     std::span<const uint8_t> request);

}  // namespace pelk::smb
