// The LOGOFF handler: ends a session with its tree connects (their opens closed) and completes the
// session's held CHANGE_NOTIFY requests with STATUS_NOTIFY_CLEANUP before its own response, which
// is signed with the ended session's key when the request was signed.
//
// Thread-safety: the session table and the session are locked only for their short updates.
#pragma once

#include <cstdint>
#include <span>

#include <asio/awaitable.hpp>

#include "smb/protocol/header.h"
#include "smb/server/handlers/handler_response.h"
#include "smb/server/handlers/request_context.h"

namespace pelk::smb {

asio::awaitable<HandlerResponse> handle_logoff(RequestContext& ctx, const Smb2Header& header,
                                               std::span<const uint8_t> request);

}  // namespace pelk::smb
