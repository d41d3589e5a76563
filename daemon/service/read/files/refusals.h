// The tally of opens refused because a file's bytes were not on this Mac while its store could not
// be reached: how many, which names (the first 256 distinct ones), when the last was and its name.
// It is never reset while the drive is served.
//
// Thread-safety: the caller holds the tally's lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "daemon/service/serve/fleet/drive.h"

namespace pelk::service {

inline constexpr size_t kDistinctRefusals = 256;

void record_refusal(Daemon::RefusalTally& tally, const std::string& name,
                    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

}  // namespace pelk::service
