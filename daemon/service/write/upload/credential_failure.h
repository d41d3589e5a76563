// The wording of an upload round that has no object-store credential: a refusal the gateway
// made final is said once and the worker keeps its delay; any other absence doubles the delay
// and is said every round.
//
// Thread-safety: a pure function.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace pelk::service::upload {

struct CredentialFailure {
  std::chrono::nanoseconds next_delay{};
  std::string message;
  bool log_once = false;
};

CredentialFailure ship_credential_failure(std::string_view text, bool terminal, std::chrono::nanoseconds delay);

}  // namespace pelk::service::upload
