#include "smb/protocol/filetime.h"

#include <time.h>

namespace pelk::smb {
namespace {
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kEpochSeconds = static_cast<int64_t>(kUnixEpochFiletime) / kTicksPerSecond;
}  // namespace

uint64_t filetime_from_unix(int64_t seconds, uint32_t nanoseconds) {
  if (seconds < -kEpochSeconds) return 0;
  return static_cast<uint64_t>(seconds + kEpochSeconds) * kTicksPerSecond + nanoseconds / 100;
}

uint64_t filetime_from_unix_millis(int64_t millis) {
  if (millis < 0) return 0;
  return filetime_from_unix(millis / 1000, static_cast<uint32_t>(millis % 1000) * 1'000'000);
}

uint64_t now_filetime() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  if (ts.tv_sec < 0) return 0;
  return filetime_from_unix(ts.tv_sec, static_cast<uint32_t>(ts.tv_nsec));
}

UnixTime unix_from_filetime(uint64_t filetime) {
  const auto ticks = static_cast<int64_t>(filetime / kTicksPerSecond);
  return UnixTime{ticks - kEpochSeconds, static_cast<uint32_t>(filetime % kTicksPerSecond) * 100};
}

}  // namespace pelk::smb
