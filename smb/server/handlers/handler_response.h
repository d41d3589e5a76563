// HandlerResponse: what every command handler answers, and the standard error answer. Dispatch
// turns it into the response header and body. A plain value: no shared state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "smb/protocol/reader.h"
#include "smb/server/state/session.h"

namespace pelk::smb {

struct HandlerResponse {
  // The response header's SessionId; none: the request's.
  std::optional<uint64_t> session_id;
  // Set by SESSION_SETUP when a 3.1.1 authentication completed with this response: the session
  // whose final preauthentication hash (and so its signing key) dispatch derives from it.
  std::optional<uint64_t> preauth_session;
  // The response goes out in async form with this AsyncId.
  std::optional<uint64_t> async_id;
  // Everything after the 64-byte header, but for `payload`.
  Bytes body;
  // Bytes that follow the body, handed over whole (a READ's data, as its backend filled them):
  // they go to the socket from this buffer as a piece of the reply, never copied into another.
  Bytes payload;
  // The TreeId of a sync response header; none: the header rules decide.
  std::optional<uint32_t> tree_id;
  uint32_t status = 0;
  // The response is never signed.
  bool no_signing = false;
  // The session whose key signs the response when the handler has already taken it out of the
  // connection's table (LOGOFF answers a signed request signed); otherwise the response's
  // SessionId is looked up.
  SharedSession signed_by;

  // `status` with the 9-byte SMB2 ERROR body and every option absent.
  static HandlerResponse err(uint32_t status);
};

}  // namespace pelk::smb
