// The LOCK handler: locks or unlocks byte ranges of an open in the server's table of held ranges
// (state/byte_range_locks.h), answering at once: nothing is held pending, so a conflicting range
// is refused whether or not the client asked to fail immediately (though a request of several
// ranges must ask it of each, since only a lone range could ever wait). A lock request takes all
// its ranges or none; an unlock request unlocks in order, up to the first range not held or the
// first element that is not an unlock. READ and WRITE do not look at the table. The open's read lock is held across the table update, so a CLOSE (which releases the
// open's ranges under its write lock) never leaves a range behind it.
// Thread-safe: no state of its own.
#pragma once

#include <cstdint>
#include <span>

#include <asio/awaitable.hpp>

#include "smb/protocol/header.h"
#include "smb/server/handlers/handler_response.h"
#include "smb/server/handlers/request_context.h"

namespace pelk::smb {

asio::awaitable<HandlerResponse> handle_lock(RequestContext& ctx, const Smb2Header& header,
                                             std::span<const uint8_t> request);

}  // namespace pelk::smb
