// Whether the share mounted at a path serves its volume icon (".VolumeIcon.icns" of a non-zero
// size), and a wait of up to 3 s (wall clock, a look every 0.1 s) for it after a mount. The file
// manager has no icon cache to refresh here, so the wait ends there.
//
// Thread-safety: any thread; waitForVolumeIcon blocks and runs in a background task.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace pelk::mounting {

bool volumeIconServed(const std::string& mount_path);

struct IconWaitClock {
  std::function<int64_t()> now_ms;
  std::function<void(int ms)> sleep_ms;
  static IconWaitClock live();
};
bool waitForVolumeIcon(const std::string& mount_path, const IconWaitClock& clock = IconWaitClock::live());

}  // namespace pelk::mounting
