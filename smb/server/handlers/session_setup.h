// The SESSION_SETUP handler: NTLMv2 in two legs, raw or inside SPNEGO. The first leg opens an
// exchange under a new SessionId and answers the CHALLENGE; the second checks the client's answer
// against the configured users and makes the session. Exchanges not yet finished are bounded per
// connection (16) and per server (64), so a peer cannot pin memory with logons it never ends.
//
// Thread-safety: the exchange table, the session table and the session are each locked only for
// their short updates; the NTLM check runs under its exchange's own lock.
#pragma once

#include <cstdint>
#include <span>

#include <asio/awaitable.hpp>

#include "smb/protocol/header.h"
#include "smb/server/handlers/handler_response.h"
#include "smb/server/handlers/request_context.h"

namespace pelk::smb {

inline constexpr size_t kMaxIncompleteSessionSetupsPerConnection = 16;

asio::awaitable<HandlerResponse> handle_session_setup(RequestContext& ctx, const Smb2Header& header,
                                                      std::span<const uint8_t> request);

}  // namespace pelk::smb
