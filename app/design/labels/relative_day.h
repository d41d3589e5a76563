#pragma once
// The short date lists show beside an item, always in English ("en_US_POSIX") in the process's
// time zone: the time of day ("h:mm a", such as 3:07 PM) for a date on `now`'s day, "Yesterday"
// for the day before (a calendar day back, carrying into months and years), else the month and
// day ("MMM d", such as Mar 4). Dates are milliseconds since 1970.
//
// Thread-safety: callable from any thread; the formatters come from posixDateFormatter.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/design/labels/posix_date_formatter.h"

namespace pelk::design {

std::string relativeDayText(int64_t date_ms, int64_t now_ms);

// The three shared formats: "h:mm a", "MMM d" and "MMM d, yyyy, h:mm a".
std::string timeOfDayText(int64_t date_ms);
std::string monthDayText(int64_t date_ms);
std::string fullDateTimeText(int64_t date_ms);

// Whether two dates fall on the same calendar day in the process's time zone.
bool sameCalendarDay(int64_t a_ms, int64_t b_ms);

}  // namespace pelk::design
