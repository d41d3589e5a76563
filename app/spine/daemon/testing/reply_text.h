// What a test compares of a daemon's reply: "ok", or the error's description.
// Thread-safety: a pure function.
#pragma once

#include <string>

#include "app/spine/daemon/daemon_client.h"

namespace pelk::app::testing {

inline std::string replyText(const Result<Bytes, DaemonError>& r) {
  return r.ok() ? "ok" : r.error().description();
}

}  // namespace pelk::app::testing
