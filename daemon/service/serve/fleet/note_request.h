// The note of a drive's per-drive requests, kept for the workers whose cadence follows whether a
// mount uses the drive (feed, reach, presence). The first request after a quiet second rings the
// drive's bell, so those workers look again at once instead of at their idle period, while a
// drive in steady use rings it at most once a second.
//
// Thread-safety: any thread; takes the drive's last-request lock only to write the instant.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>

#include "daemon/service/serve/fleet/drive.h"

namespace pelk::service {

inline constexpr std::chrono::seconds kQuietForARing{1};

// Notes a per-drive request made at `now`; answers whether it is the drive's first, or the first
// after kQuietForARing or more without one. The caller rings the bell when it is.
inline bool note_request(Daemon& drive, std::chrono::steady_clock::time_point now) {
  std::lock_guard<std::mutex> lock(drive.last_request.lock);
  const std::optional<std::chrono::steady_clock::time_point> before = drive.last_request.value;
  drive.last_request.value = now;
  return !before || now - *before >= kQuietForARing;
}

}  // namespace pelk::service
