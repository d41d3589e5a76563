// The client that signs a drive's requests to its store, taken fresh for each request. When there
// is none because the credential was refused for good, the refusal is recorded in the drive's
// reachability state with a cause code, so the application and the log can say why the drive
// cannot reach its cloud.
//
// Thread-safety: any thread; the live client and the reachability state are safe to share.
#pragma once

#include <cstdint>
#include <string_view>

#include "daemon/core/fetch/reach/reach.h"
#include "daemon/remote/lease/live_r2.h"

namespace pelk::service {

// Causes of a refused credential as the reachability state records them.
enum class RefusalCause : uint8_t {
  None = 0,
  Expired = 1,    // 401, reason "expired"
  Revoked = 2,    // 401, reason "revoked"
  NotFound = 3,   // 404, whatever the reason
  SignedOut = 4,  // 401, reason "revoked", and the session is signed out
};

RefusalCause refusal_cause(std::string_view text);

// The current client, or the text saying why there is none.
lease::Current signable(const lease::LiveR2& live, reach::Reach& reach);

}  // namespace pelk::service
