// The SMB 3.1.1 preauthentication chain as dispatch keeps it: NEGOTIATE request and response
// folded into the connection's hash; each SESSION_SETUP exchange continuing from it in a hash of
// its own, kept between legs under the SessionId the server gave; the final hash of a completed
// logon stored on its session and the session's signing key derived from it.
//
// Thread-safety: the connection's preauth mutex and its session_preauth table are each taken for
// one short update; the session's write lock for the final step.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include <asio/awaitable.hpp>

#include "smb/protocol/auth/preauth.h"
#include "smb/server/state/connection.h"

namespace pelk::smb {

void fold_into_connection_preauth(Connection& conn, std::span<const uint8_t> message);

// The exchange's hash with this SESSION_SETUP request folded in: the one kept for its SessionId
// (taken out of the table), or else a copy of the connection's.
PreauthIntegrity take_session_preauth(Connection& conn, uint64_t session_id, std::span<const uint8_t> request);

// After the response is built: a leg answered STATUS_MORE_PROCESSING_REQUIRED keeps the hash with
// the response folded in under the response's SessionId; any other answer ends the exchange.
void keep_session_preauth(Connection& conn, uint64_t request_session_id, PreauthIntegrity value,
                          std::span<const uint8_t> response);

// A 3.1.1 logon completed: the session gets `value` as its final hash and the signing key derived
// from its session key with it. Nothing when the session is gone.
asio::awaitable<void> finish_session_preauth(Connection& conn, uint64_t session_id, const PreauthIntegrity& value);

}  // namespace pelk::smb
