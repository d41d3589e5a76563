// HandlerResponse: what every command handler answers, and the standard error answer. Dispatch
// turns it into the response header and body. A plain value: no shared state.
#pragma once

#include <cstdint>
#include <optional>

#include "smb/protocol/reader.h"

namespace pelk::smb {

struct HandlerResponse {
  // The response header's SessionId; none: the request's.
  std::optional<uint64_t> session_id;
  // Set by SESSION_SETUP when a 3.1.1 authentication completed with this response: the session
  // whose final preauthentication hash (and so its signing key) dispatch derives from it.
  std::optional<uint64_t> preauth_session;
  // The response goes out in async form with this AsyncId.
  std::optional<uint64_t> async_id;
  // Everything after the 64-byte header.
  Bytes body;
  // The TreeId of a sync response header; none: the header rules decide.
  std::optional<uint32_t> tree_id;
  uint32_t status = 0;
  // The response is never signed.
  bool no_signing = false;

  // `status` with the 9-byte SMB2 ERROR body and every option absent.
  static HandlerResponse err(uint32_t status);
};

}  // namespace pelk::smb
