// build_response_bytes: a handler's answer as the whole response message: the request's header
// turned around (server-to-redirector, sync or async form, the status, the SessionId, CreditResponse
// equal to the request's CreditRequest) and the body, signed with the session's key when the
// request was signed or the response completes a logon. Used for every response, held ones
// included, so one set of header and signing rules serves them all.
//
// Thread-safety: takes the connection's session table and a session's read lock briefly.
#pragma once

#include <asio/awaitable.hpp>

#include "smb/protocol/header.h"
#include "smb/protocol/reader.h"
#include "smb/server/handlers/handler_response.h"

namespace pelk::smb {

struct Connection;

// Empty when the header cannot be encoded (after an ERROR line).
asio::awaitable<Bytes> build_response_bytes(Connection& conn, const Smb2Header& request, const HandlerResponse& response);

}  // namespace pelk::smb
