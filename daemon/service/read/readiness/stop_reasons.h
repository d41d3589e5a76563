// The way out of a stopped pin, as operation 19 shows it to the application: 1 try again, 2 sign
// in, 3 free up space. Whether a retry is owed and the cache's room are asked at most once per
// drive, on the first stopped pin that needs them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "daemon/core/cache/cache.h"
#include "daemon/core/fetch/reach/reach.h"
#include "daemon/service/serve/fleet/drive.h"
#include "platform/result.h"

namespace pelk::readiness {

class StopReasons {
 public:
  StopReasons(service::Daemon& drive, reach::ReachState state) : drive_(drive), state_(state) {}

  // The stop reason of the pin of file `id` that failed with `reason`; the error of the cache or
  // the index.
  Result<uint8_t, std::string> of(int64_t id, const std::string& reason);

 private:
  Result<uint8_t, std::string> by_reach();

  service::Daemon& drive_;
  reach::ReachState state_;
  std::optional<bool> retry_;
  std::optional<cache::Room> room_;
};

}  // namespace pelk::readiness
