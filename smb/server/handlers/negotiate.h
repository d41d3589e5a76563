// The NEGOTIATE handler: chooses the dialect, records it with the client's GUID, and answers with
// the server's limits, the SPNEGO init token and, for 3.1.1, the preauthentication and signing
// contexts. A connection negotiates once: any NEGOTIATE after a dialect is set ends the connection
// without a reply, so a peer cannot change the dialect under live sessions.
//
// Thread-safety: the dialect is checked and set under its write lock, so of two NEGOTIATEs racing
// on a fresh connection exactly one sets it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include <asio/awaitable.hpp>

#include "smb/protocol/header.h"
#include "smb/server/handlers/handler_response.h"
#include "smb/server/handlers/request_context.h"
#include "smb/server/state/connection.h"

namespace pelk::smb {

// The highest dialect of the offer the server speaks; the wildcard 0x02FF and unknown codes are
// passed over.
std::optional<Dialect> choose_dialect(std::span<const uint16_t> offered);

// A dialect is set for the purposes of NEGOTIATE and logon: any but the wildcard, which leaves the
// connection waiting for a real NEGOTIATE.
bool dialect_settled(const std::optional<Dialect>& dialect);

asio::awaitable<HandlerResponse> handle_negotiate(RequestContext& ctx, const Smb2Header& header,
                                                  std::span<const uint8_t> request);

}  // namespace pelk::smb
