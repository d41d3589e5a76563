// Why one of the account's gateway flows (enrolment, sign-in, approvals, grants, founding) ended:
// a key or device step's error, the sign-in error an answer was read as, or the account sender's
// own failure, passed on as it came.
// Thread-safety: values; any thread.
#pragma once

#include <string>
#include <variant>

#include "app/account/device_identity_error.h"
#include "app/account/gateway_call.h"
#include "app/account/sign_in_error.h"

namespace pelk::app::account {

using AccountFlowError = std::variant<DeviceIdentityError, SignInError, SerialisationError, GatewayRetry::Error>;

// The sender's failure as a flow's.
AccountFlowError passedOn(GatewayCallError error);

// The plain rendering for log lines and for reasons that carry no sentence of their own: the
// error's description ("identityExpired", "unsure: …", "serialisation(…)").
std::string describe(const AccountFlowError& error);
std::string describe(const GatewayCallError& error);

}  // namespace pelk::app::account
