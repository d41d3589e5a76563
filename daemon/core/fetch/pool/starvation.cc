/*
 * Adds up the waits that reads report and turns them into at most one report line per window. Each
 * call first counts its own wait, then closes the window if 10 s have passed, and only a closing
 * window can return text. Nothing runs on a timer, so a window stays open until the next call and
 * can last well over 10 s; the share is therefore taken against its real length.
 */
#include "daemon/core/fetch/pool/starvation.h"

#include <algorithm>
#include <cstdio>

namespace pelk::pool {

std::optional<std::string> Starvation::observe(Clock::duration waited, Clock::time_point now, link::LinkClass c) {
  using std::chrono::duration;
  if (waited >= std::chrono::milliseconds(100)) {
    window_stalls += 1;
    total_stalls += 1;
    window_waited += waited;
    total_waited += waited;
  }
  if (!window_start) window_start = now;
  const auto length = now > *window_start ? now - *window_start : Clock::duration{0};
  if (length < std::chrono::seconds(10)) return std::nullopt;
  const uint64_t stalls = window_stalls;
  const Clock::duration window = window_waited;
  window_start = now;
  window_stalls = 0;
  window_waited = Clock::duration{0};
  // The first window to close is never reported, though its stalls stay in the totals.
  if (!primed) {
    primed = true;
    return std::nullopt;
  }
  const double length_s = duration<double>(length).count();
  const double waited_s = duration<double>(window).count();
  const double share = std::min(waited_s / length_s, 1.0);
  if (share <= 0.15) {
    announced.reset();
    return std::nullopt;
  }
  // After a line at 20%, the next one needs about 30%. A window at 15% or less clears the mark, so
  // a later rise is told afresh.
  if (announced && share < *announced + 0.1) return std::nullopt;
  announced = share;
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "the reader is starving: %llu reads waited over 100 ms in the last %.0f s, and %.1f s of that "
                "window (%.0f%% of it) went to waiting on a link classed %s (%llu stalls and %.1f s waited since "
                "this pool opened). Playback continues, late",
                static_cast<unsigned long long>(stalls), length_s, waited_s, share * 100,
                std::string(link::class_name(c)).c_str(), static_cast<unsigned long long>(total_stalls),
                duration<double>(total_waited).count());
  return std::string(buf);
}

}  // namespace pelk::pool
