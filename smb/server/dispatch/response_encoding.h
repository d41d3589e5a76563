// The bytes of one response: its header made from the request's and the handler's answer, its
// body, and its signature when the session signs. Dispatch finds the session; this decides and
// writes.
//
// Thread-safety: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "smb/protocol/auth/secret_key.h"
#include "smb/protocol/header.h"
#include "smb/protocol/reader.h"
#include "smb/server/handlers/handler_response.h"

namespace pelk::smb {

// What signing needs of the session a response names, when the connection has it.
struct SigningSession {
  bool anonymous = false;
  SecretKey signing_key;
};

// The response header: the request's, with SERVER_TO_REDIR, ASYNC_COMMAND exactly for an async
// answer, NextCommand 0, the status, the ids the answer gives. CreditResponse is the request's
// CreditRequest, except on the final response of a request answered async (an async answer that
// is not STATUS_PENDING): its credits went out with the interim response, so it grants none.
Smb2Header response_header(const Smb2Header& request, const HandlerResponse& response);

// Whether the response is signed: never when `no_signing`, never for SessionId 0; only when the
// request was signed or this is a successful SESSION_SETUP (not a guest one), and only for a named
// session with a signing key.
bool response_is_signed(const Smb2Header& request, const HandlerResponse& response,
                        const std::optional<SigningSession>& session);

// The whole message, signed with the session's key (HMAC-SHA-256, or AES-CMAC when `aes_cmac`)
// when `response_is_signed`.
Bytes encode_response(const Smb2Header& request, const HandlerResponse& response,
                      const std::optional<SigningSession>& session, bool aes_cmac);

// Signs a message in place, once its header is final: SIGNED is already in its Flags.
void sign_in_place(std::span<uint8_t> message, const SecretKey& key, bool aes_cmac);

}  // namespace pelk::smb
