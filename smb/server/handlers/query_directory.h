// The QUERY_DIRECTORY handler: lists a directory open a page at a time. The first query on an
// open (and any restart or reopen) asks the handle for the whole listing, kept in the open's
// `dir_cursor`; every query then answers as many entries from the cursor as fit, past the last
// one STATUS_NO_MORE_FILES. Names are matched against the pattern by the backend; "*" and an
// empty pattern mean every name.
//
// A page holds at most the smaller of the client's output length and the connection's max_read
// (and never more than one frame can carry); an entry that alone does not fit is answered with
// STATUS_INFO_LENGTH_MISMATCH and stays next.
//
// Thread-safety: the open's write lock is held while listing and while filling a page, so two
// queries on one open never fill from one cursor at once; it is released once in between.
#pragma once

#include <cstdint>
#include <span>

#include <asio/awaitable.hpp>

#include "smb/protocol/header.h"
#include "smb/server/handlers/handler_response.h"
#include "smb/server/handlers/request_context.h"

namespace pelk::smb {

asio::awaitable<HandlerResponse> handle_query_directory(RequestContext& ctx, const Smb2Header& header,
                                                        std::span<const uint8_t> request);

}  // namespace pelk::smb
