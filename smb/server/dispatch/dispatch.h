// Frame dispatch: one received frame becomes at most one reply. The SMB1 multi-protocol NEGOTIATE
// is answered here; an SMB2 frame is checked whole (compound.h), then each request is verified
// over its bytes as received, given the ids it inherits, run by its handler and answered with a
// header, credits and a signature; the responses are joined into the reply.
//
// Thread-safety: one frame's dispatch runs in its frame task; frames of one connection run at the
// same time in the lanes the reader grants, and share only the connection record, whose fields
// carry their own locks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <asio/awaitable.hpp>

#include "smb/protocol/auth/secret_key.h"
#include "smb/protocol/header.h"
#include "smb/protocol/reader.h"
#include "smb/server/dispatch/answer_pending.h"
#include "smb/server/handlers/handler_response.h"
#include "smb/server/handlers/request_context.h"
#include "smb/server/handlers/response_bytes.h"
#include "smb/server/runtime/wire_message.h"
#include "smb/server/state/connection.h"

namespace pelk::smb {

// The reply to one frame, if any. `end_connection`: the frame was refused whole (a broken
// compound, a NEGOTIATE once a dialect is set) and the connection ends without a reply.
struct FrameReply {
  std::optional<WireMessage> reply;
  bool end_connection = false;
};

// `earlier_async_id`: the AsyncId of the STATUS_PENDING the reader already sent for this frame
// while it waited; its final response then goes out in async form under that id. Such a frame,
// and one that begins with a CLOSE or FLUSH, runs under answer_pending_while (`pending`).
asio::awaitable<FrameReply> dispatch_frame_given(RequestContext& ctx, std::optional<uint64_t> earlier_async_id,
                                                 std::span<const uint8_t> frame, const PendingAnswers& pending = {});

// The responses of the frame's requests in order, each with the key it was signed with as it was
// built (a later request of the chain, a LOGOFF, may end its session before the responses are
// joined and signed again); none when the frame is refused or no request answered. Sets
// ctx.end_connection for a frame that ends the connection.
asio::awaitable<std::optional<std::vector<ResponseParts>>> dispatch_chain(RequestContext& ctx,
                                                                          std::span<const uint8_t> frame);

// One request: `received` is its bytes as they came (what its signature covers), `request` the
// bytes its handler reads (with inherited ids put in) and `header` its header with those ids. No
// response only for CANCEL.
asio::awaitable<std::optional<ResponseParts>> dispatch_one(RequestContext& ctx, const Smb2Header& header,
                                                   std::span<const uint8_t> received,
                                                   std::span<const uint8_t> request);

// The command's handler; commands not served yet answer STATUS_NOT_SUPPORTED.
asio::awaitable<HandlerResponse> dispatch_command(RequestContext& ctx, const Smb2Header& header,
                                                  std::span<const uint8_t> request);

// The interim STATUS_PENDING response to the request with this header, under `async_id`: it
// grants the request's credits and is signed when the request was and its session signs.
asio::awaitable<Bytes> interim_bytes(Connection& conn, const Smb2Header& request, uint64_t async_id);

}  // namespace pelk::smb
