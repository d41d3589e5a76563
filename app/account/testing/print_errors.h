// Prints the account errors by their descriptions in test failures.
#pragma once

#include <ostream>

#include "app/account/device_identity_error.h"
#include "app/account/sign_in_error.h"

namespace pelk::app::account {

inline void PrintTo(const DeviceIdentityError& e, std::ostream* os) { *os << e.description(); }
inline void PrintTo(const SignInError& e, std::ostream* os) { *os << e.description(); }

}  // namespace pelk::app::account
