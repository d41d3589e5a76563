// Operation 35: the application hands down the person's sign-in session. An empty request asks
// how many handovers there have been. The token is a secret: no log line or error text carries it.
//
// Thread-safety: the handover guards itself.
#pragma once

#include <optional>
#include <string>

#include "daemon/service/drives/credentials/handover.h"
#include "daemon/service/serve/wire/connection_handler.h"

namespace pelk::service::handover {

// Body: empty, or text organisation id and text session token. `gateway`: the address drives
// lease through, none when PELK_GATEWAY_URL is unset.
wire::OpResult sign_in(const wire::Request& request, Handover& held, const std::optional<std::string>& gateway);

// Hands a sign-in session over, as operation 35 does with the application's: says which
// organisation signed in and where drives will lease through, then holds it. Start-up hands the
// environment's session over the same way.
void hand_session(Handover& held, std::string org, std::string token, const std::optional<std::string>& gateway);

}  // namespace pelk::service::handover
