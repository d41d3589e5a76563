// The IOCTL handler: the few control codes a client needs of this server. It confirms the
// negotiation, gives an open's resume key, copies a whole file into another open on the share's
// side (the copy request with no chunks), carries a named-pipe transaction of the IPC$ share, and
// refuses DFS referrals; every other code is refused without looking anything up. No answer's
// output is longer than the request's MaxOutputResponse.
//
// Thread-safety: no state of its own. The destination's read lock is held across the copy and the
// pipe open's across its transaction; the source's lock is let go before the destination is
// looked up.
#pragma once

#include <cstdint>
#include <span>

#include <asio/awaitable.hpp>

#include "smb/protocol/header.h"
#include "smb/protocol/messages/file_id.h"
#include "smb/server/handlers/handler_response.h"
#include "smb/server/handlers/lookups.h"
#include "smb/server/handlers/request_context.h"

namespace pelk::smb {

asio::awaitable<HandlerResponse> handle_ioctl(RequestContext& ctx, const Smb2Header& header,
                                              std::span<const uint8_t> request);

namespace ioctl {

// The resume key answer of the open with this FileId: its two halves, 8 zero bytes, a
// ContextLength of 0 and the 4 bytes of Context clients read.
Bytes resume_key(uint64_t persistent, uint64_t volatile_);

// The whole-file copy named by a copy request's `input` into the open `destination` of `tree`:
// the answer's output, or the status refusing it. The source must be an open of the same tree
// that may be read and whose handle has an identity; the destination an open that asked to write.
asio::awaitable<Lookup<Bytes>> copy_chunk(const SharedTree& tree, const FileId& destination,
                                          std::span<const uint8_t> input);

}  // namespace ioctl
}  // namespace pelk::smb
