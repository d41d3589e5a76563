// The dates of the share-link lines: "MMM d" in English ("en_US_POSIX") in the process's time
// zone, through the application's one shared month-and-day formatter, and a day count added in the
// local calendar (so a week from a day before a clock change still lands on the same time of day).
// Dates are milliseconds since 1970.
//
// Thread-safety: callable from any thread (the formatter is the calling thread's own; each
// addition makes its own calendar).
#pragma once

#include <cstdint>
#include <string>

namespace pelk::app::views {

// "Mar 14".
std::string linkDayText(int64_t date_ms);

// `days` calendar days after `date_ms`, same local time of day; `date_ms` itself when the calendar
// cannot add them.
int64_t daysLater(int64_t date_ms, int64_t days);

}  // namespace pelk::app::views
