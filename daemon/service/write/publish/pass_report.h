// What one publication pass through the authority did, counted by outcome. A deferral means the
// pass stopped at an op the authority could not be reached for; its text says why.
//
// Thread-safety: a plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "daemon/core/fetch/reach/fault.h"

namespace pelk::service::publish {

struct PassReport {
  reach::Fault fault = reach::Fault::Unreachable;
  std::optional<std::string> deferral;
  uint64_t published = 0;  // live versions accepted
  uint64_t deleted = 0;    // tombstones accepted
  uint64_t lost = 0;       // lost races and conflicts already recorded
  uint64_t held = 0;       // left for a later pass
  uint64_t parked = 0;     // fenced behind a restore of the authority
  uint64_t refused = 0;
  uint64_t stranded = 0;   // ops of files that are gone, sent again
  uint64_t too_large = 0;  // skipped as too large to publish
  uint64_t looked_at = 0;  // owed files, stranded and orphaned publications the pass went through
};

// "Unreachable", "Denied" or "Content".
const char* fault_name(reach::Fault fault);

}  // namespace pelk::service::publish
