// build_response: a handler's answer as the whole response message: the request's header turned
// around (server-to-redirector, sync or async form, the status, the SessionId, CreditResponse equal
// to the request's CreditRequest) and the body, signed with the session's key when the request was
// signed or the response completes a logon. Used for every response, held ones included, so one set
// of header and signing rules serves them all. The answer's payload stays in its own buffer: the
// message is the header with the body, then the payload, and the signature covers both.
//
// Thread-safety: takes the connection's session table and a session's read lock briefly.
#pragma once

#include <optional>

#include <asio/awaitable.hpp>

#include "smb/protocol/auth/secret_key.h"

#include "smb/protocol/header.h"
#include "smb/protocol/reader.h"
#include "smb/server/handlers/handler_response.h"

namespace pelk::smb {

struct Connection;

// One response message in its two pieces, and the key it is signed with (none: unsigned).
struct ResponseParts {
  Bytes head;     // the header and the body
  Bytes payload;  // the handler's payload, possibly empty
  std::optional<SecretKey> signing_key;
  // The signature in `head` is the one of the pieces as they are now. Whoever changes a signed
  // response afterwards (its NextCommand, padding, async form) clears it and signs it again.
  bool signature_current = false;

  size_t size() const { return head.size() + payload.size(); }
  // Both pieces in one buffer.
  Bytes joined() const;
};

// `head` is empty when the header cannot be encoded (after an ERROR line).
asio::awaitable<ResponseParts> build_response(Connection& conn, const Smb2Header& request, HandlerResponse response);
// The same message in one buffer, for answers that are never large (interims, completions of held
// requests, refusals).
asio::awaitable<Bytes> build_response_bytes(Connection& conn, const Smb2Header& request, const HandlerResponse& response);

}  // namespace pelk::smb
