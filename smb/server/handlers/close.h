// The CLOSE handler: removes the open from its tree (every later request naming its FileId,
// a second CLOSE included, gets STATUS_FILE_CLOSED), answers the CHANGE_NOTIFY requests held on
// it with STATUS_NOTIFY_CLEANUP, forgets the directory's notification record, optionally reads
// the attributes for the response, closes the backend handle (which may land a save) and carries
// out delete-on-close. A failed unlink or close is reported to the client; the open is gone
// either way, and an unlink failure is reported over a close that succeeded.
//
// Thread-safety: the tree's and its open map's write locks are taken together and released at
// once; the open's write lock only while its handle is taken out; none is held while the backend
// works.
#pragma once

#include <cstdint>
#include <span>

#include <asio/awaitable.hpp>

#include "smb/protocol/header.h"
#include "smb/server/handlers/handler_response.h"
#include "smb/server/handlers/request_context.h"

namespace pelk::smb {

asio::awaitable<HandlerResponse> handle_close(RequestContext& ctx, const Smb2Header& header,
                                              std::span<const uint8_t> request);

}  // namespace pelk::smb
