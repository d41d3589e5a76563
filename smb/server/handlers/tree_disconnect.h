// The TREE_DISCONNECT handler: takes the tree out of its session, closes each of its opens (one
// failing close does not keep the others open) and answers the CHANGE_NOTIFY requests held on it
// with STATUS_NOTIFY_CLEANUP before its own response. The tree record itself goes, telling its
// backend, when the last request still running on it lets go.
//
// Thread-safety: the tree map is written under the session's read lock (lock order: a session,
// then its trees); the tree's write lock is held while its opens are closed.
#pragma once

#include <cstdint>
#include <span>

#include <asio/awaitable.hpp>

#include "smb/protocol/header.h"
#include "smb/server/handlers/handler_response.h"
#include "smb/server/handlers/request_context.h"

namespace pelk::smb {

asio::awaitable<HandlerResponse> handle_tree_disconnect(RequestContext& ctx, const Smb2Header& header,
                                                        std::span<const uint8_t> request);

}  // namespace pelk::smb
