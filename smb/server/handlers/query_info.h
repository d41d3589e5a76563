// The QUERY_INFO handler: what a client asks about an open, its file classes (times, sizes, names,
// streams), the file system it lives on and its security descriptor. One stat of the open's handle
// serves every query; the answer goes out only when it fits the client's buffer whole. Quotas are
// not supported, and every object reports the same minimal descriptor. Thread-safe: no state of
// its own; the open's read lock is held only around its handle's calls.
#pragma once

#include <cstdint>
#include <span>

#include <asio/awaitable.hpp>

#include "smb/protocol/header.h"
#include "smb/server/handlers/handler_response.h"
#include "smb/server/handlers/request_context.h"

namespace pelk::smb {

asio::awaitable<HandlerResponse> handle_query_info(RequestContext& ctx, const Smb2Header& header,
                                                   std::span<const uint8_t> request);

}  // namespace pelk::smb
