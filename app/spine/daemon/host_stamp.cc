/*
 * Joins a device name, or the fallback name when there is none, to a local time, with the clock
 * and name passed in so that the result can be tested.
 */
#include "app/spine/daemon/host_stamp.h"

#include <time.h>

#include "platform/clock.h"
#include "platform/desktop/home_volume.h"
#include "platform/desktop/host_name.h"

namespace pelk::app {

std::string hostStampOf(const std::optional<std::string>& hostName, int64_t wallMillis) {
  const std::string host = hostName && !hostName->empty() ? *hostName : desktop::kThisDevice;
  const time_t seconds = static_cast<time_t>(wallMillis / 1000);
  struct tm local {};
  // This text remains if the time cannot be converted.
  char when[32] = "1970-01-01 00.00.00";
  if (::localtime_r(&seconds, &local)) ::strftime(when, sizeof when, "%Y-%m-%d %H.%M.%S", &local);
  return host + ", " + when;
}

std::string hostStamp() { return hostStampOf(desktop::deviceName(), platform::wall_millis()); }

}  // namespace pelk::app
