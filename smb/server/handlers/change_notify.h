// The CHANGE_NOTIFY handler: holds a watch on a directory open until the namespace changes (or the
// open, tree or session goes, or the client cancels), answering STATUS_PENDING with a new AsyncId
// now and the final response later. A directory that missed a change since its last watch is
// answered at once with STATUS_NOTIFY_ENUM_DIR, in sync form.
//
// Thread-safety: the decision and the enqueue happen under the connection's notify_moves, which
// notify_enum_dir also holds, so a change either completes the held request or is seen here.
#pragma once

#include <cstdint>
#include <span>

#include <asio/awaitable.hpp>

#include "smb/protocol/header.h"
#include "smb/server/handlers/handler_response.h"
#include "smb/server/handlers/request_context.h"

namespace pelk::smb {

asio::awaitable<HandlerResponse> handle_change_notify(RequestContext& ctx, const Smb2Header& header,
                                                      std::span<const uint8_t> request);

}  // namespace pelk::smb
