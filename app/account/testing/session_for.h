// A signed-in session for tests that need one without signing in: Ana's, of device "dev-1" in
// Acme (org-acme) as `role`, with the gateway and token given, ending in 2030.
#pragma once

#include <chrono>
#include <string>

#include "app/account/signed_in.h"

namespace pelk::app::account::testing {

inline SignedIn sessionFor(const std::string& gateway, const std::string& token, const std::string& role = "owner") {
  SignedIn s;
  s.gateway = gateway;
  s.identityID = "id_ana";
  s.email = "ana@example.test";
  s.deviceID = "dev-1";
  s.orgID = "org-acme";
  s.orgName = "Acme";
  s.role = role;
  s.token = token;
  s.sessionID = "ses-1";
  s.expiresAt = std::chrono::system_clock::time_point(std::chrono::seconds(1'900'000'000));
  return s;
}

}  // namespace pelk::app::account::testing
