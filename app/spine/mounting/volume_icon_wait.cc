/*
 * Polls the mounted share's icon file with stat until it has content or three seconds have passed.
 */
#include "app/spine/mounting/volume_icon_wait.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace pelk::mounting {

bool volumeIconServed(const std::string& mount_path) {
  struct stat st {};
  return ::stat((mount_path + "/.VolumeIcon.icns").c_str(), &st) == 0 && st.st_size > 0;
}

IconWaitClock IconWaitClock::live() {
  return {platform::wall_millis, [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }};
}

bool waitForVolumeIcon(const std::string& mount_path, const IconWaitClock& clock) {
  const int64_t deadline = clock.now_ms() + 3000;
  while (!volumeIconServed(mount_path)) {
    // The look comes before the deadline check, so a share is looked at once more after the last
    // sleep.
    if (clock.now_ms() >= deadline) return false;
    clock.sleep_ms(100);
  }
  return true;
}

}  // namespace pelk::mounting
