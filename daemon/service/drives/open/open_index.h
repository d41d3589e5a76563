// Opening a worker's own index connection when the index may not open yet: tried again after a
// doubling wait up to a cap, the first failure logged, then "STILL" lines no closer than a quiet
// interval of waiting once the wait has reached its cap, and optionally a point at which it gives up.
//
// Thread-safety: runs on the calling worker's thread; the sleep is the caller's, so tests count it.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "daemon/core/index/index.h"

namespace pelk::service {

struct OpenRetry {
  std::optional<std::chrono::seconds> give_up;  // of time slept; none: never
  std::chrono::seconds first_delay{1};
  std::chrono::seconds longest_delay{60};
  std::chrono::seconds quiet{300};  // the least sleeping between two STILL lines
};

using RetryNap = std::function<void(std::chrono::seconds)>;
void real_nap(std::chrono::seconds wait);

// The connection on {root}/index.sqlite, or none once the policy gave up. `who` names the worker in
// the lines, `what` says what waits while the index cannot open; lines are prefixed by the label.
std::optional<index::Index> open_index_with(const std::string& root, const std::string& label, const std::string& who,
                                            const std::string& what, const OpenRetry& policy,
                                            const RetryNap& nap = real_nap);

}  // namespace pelk::service
