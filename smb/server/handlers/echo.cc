/*
 * Writes the fixed ECHO body and finishes without suspending; the status keeps its default 0.
 */
#include "smb/server/handlers/echo.h"

#include "smb/protocol/messages/small_bodies.h"

namespace pelk::smb {

asio::awaitable<HandlerResponse> handle_echo(RequestContext&, const Smb2Header&, std::span<const uint8_t>) {
  HandlerResponse r;
  (void)EchoResponse{}.write_to(r.body);
  co_return r;
}

}  // namespace pelk::smb
