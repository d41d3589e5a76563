#include "smb/server/handlers/handler_response.h"

#include "smb/protocol/messages/small_bodies.h"

namespace pelk::smb {

HandlerResponse HandlerResponse::err(uint32_t status) {
  HandlerResponse r;
  r.status = status;
  // The standard ERROR body always encodes: a fixed layout of 9 bytes.
  (void)ErrorResponse{}.write_to(r.body);
  return r;
}

}  // namespace pelk::smb
