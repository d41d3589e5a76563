// What the reachability worker asks of the drive's store: the client of a credential that can sign
// now, how long the store has been silent, and the probes. A test hands the worker links of its
// own to answer each probe as it likes and to set the silence.
//
// Thread-safety: used by the worker's thread only.
#pragma once

#include <chrono>
#include <optional>

#include "daemon/remote/lease/live_r2.h"
#include "platform/result.h"

namespace pelk::service {

class ReachLinks {
 public:
  virtual ~ReachLinks() = default;
  // None when there is no credential, or it has expired or been revoked.
  virtual std::optional<lease::Client> signable() = 0;
  virtual std::chrono::nanoseconds silent_for(const lease::Client& client) = 0;
  // A signed probe proves or refuses this Mac's key; an unsigned one only hears the store.
  virtual Result<void, s3::R2Error> probe(const lease::Client& client, bool signed_probe) = 0;
};

}  // namespace pelk::service
