/*
 * Formats a modification time, by whether it falls on the same day as now, and a clip length cut
 * to whole seconds.
 */
#include "app/models/items/item_texts.h"

#include <cmath>
#include <cstdio>

#include "app/design/labels/relative_day.h"

namespace pelk::app::views {

std::string modifiedText(int64_t date_ms, int64_t now_ms) {
  return design::posixDateText(design::sameCalendarDay(date_ms, now_ms) ? u"'Today', h:mm a" : u"MMM d, h:mm a",
                               date_ms);
}

std::string durationText(double seconds) {
  // Beyond 2^63 seconds no whole count is defined; such a length reads as none too.
  if (!std::isfinite(seconds) || seconds < 0 || seconds >= 9.2e18) return "00:00";
  // Rounds down, so 59.9 reads as 00:59 and not 01:00.
  const auto s = static_cast<int64_t>(std::floor(seconds));
  char text[48];
  if (s < 3600) {
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  } else {
    // For 43509 seconds: 12 hours leave 309 seconds, which are 5 minutes and 9 seconds, giving
    // 12:05:09.
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>((s % 3600) / 60), static_cast<long long>(s % 60));
  }
  return text;
}

}  // namespace pelk::app::views
