/*
 * Writes a date as month and day and moves a date by calendar days, handing it back unchanged on
 * failure.
 */
#include "app/models/link_day_format.h"

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <cmath>
#include <limits>
#include <memory>

#include "app/design/labels/relative_day.h"

namespace pelk::app::views {

std::string linkDayText(int64_t date_ms) { return design::monthDayText(date_ms); }

int64_t daysLater(int64_t date_ms, int64_t days) {
  // The calendar adds 32-bit amounts, so a larger count would be altered by the cast below.
  if (days > std::numeric_limits<int32_t>::max() || days < std::numeric_limits<int32_t>::min()) return date_ms;
  // The same zone the date texts are written in, so the day added is the day shown.
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(
      icu::Calendar::createInstance(icu::TimeZone::createDefault(), icu::Locale("en_US_POSIX"), status));
  if (U_FAILURE(status) || !calendar) return date_ms;
  calendar->setTime(static_cast<UDate>(date_ms), status);
  calendar->add(UCAL_DATE, static_cast<int32_t>(days), status);
  const UDate later = calendar->getTime(status);
  // ICU calls do nothing once the status holds a failure, so one check covers all three.
  if (U_FAILURE(status) || !std::isfinite(later)) return date_ms;
  return static_cast<int64_t>(later);
}

}  // namespace pelk::app::views
