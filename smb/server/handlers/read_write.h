// The READ, WRITE and FLUSH handlers: they move file bytes between a client and the backend handle
// of an open. Limits come from the connection, the open and its granted access from the tree; the
// handlers keep nothing of their own. Each holds the open's read lock from its access check until
// its backend call has finished, so a request that takes the open's write lock waits for them.
// Thread-safe: no state of their own.
#pragma once

#include <cstdint>
#include <span>

#include <asio/awaitable.hpp>

#include "smb/protocol/header.h"
#include "smb/server/handlers/handler_response.h"
#include "smb/server/handlers/request_context.h"

namespace pelk::smb {

// FILE_READ_DATA or FILE_EXECUTE: either lets an open read.
inline constexpr uint32_t kReadAccessBits = 0x00000021;
// FILE_WRITE_DATA or FILE_APPEND_DATA: either lets an open write.
inline constexpr uint32_t kWriteAccessBits = 0x00000006;
// SMB2_WRITEFLAG_WRITE_THROUGH: the written bytes are flushed before the answer.
inline constexpr uint32_t kWriteFlagWriteThrough = 0x00000001;

asio::awaitable<HandlerResponse> handle_read(RequestContext& ctx, const Smb2Header& header,
                                             std::span<const uint8_t> request);
asio::awaitable<HandlerResponse> handle_write(RequestContext& ctx, const Smb2Header& header,
                                              std::span<const uint8_t> request);
asio::awaitable<HandlerResponse> handle_flush(RequestContext& ctx, const Smb2Header& header,
                                              std::span<const uint8_t> request);

}  // namespace pelk::smb
