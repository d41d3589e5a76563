/*
 * Chooses a date's short text by comparing the calendar fields of two ICU calendars, one at the
 * date and one at now, and leaves the formatting to posixDateText. If a calendar cannot be made,
 * the month and day are the fallback.
 */
#include "app/design/labels/relative_day.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include <memory>

#include "app/design/labels/posix_date_formatter.h"

namespace pelk::design {
namespace {

// Null when ICU fails to make or set the calendar, so callers test it before use.
std::unique_ptr<icu::Calendar> calendarAt(int64_t ms) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> c(icu::Calendar::createInstance(status));
  if (U_FAILURE(status)) return nullptr;
  c->setTime(static_cast<UDate>(ms), status);
  return U_SUCCESS(status) ? std::move(c) : nullptr;
}

// The day of the year repeats every year and the year number in each era, so all three must match.
// A failed read counts as a different day.
bool sameDay(icu::Calendar& a, icu::Calendar& b) {
  UErrorCode s = U_ZERO_ERROR;
  return a.get(UCAL_ERA, s) == b.get(UCAL_ERA, s) && a.get(UCAL_YEAR, s) == b.get(UCAL_YEAR, s) &&
         a.get(UCAL_DAY_OF_YEAR, s) == b.get(UCAL_DAY_OF_YEAR, s) && U_SUCCESS(s);
}

}  // namespace

std::string timeOfDayText(int64_t ms) { return posixDateText(u"h:mm a", ms); }
std::string monthDayText(int64_t ms) { return posixDateText(u"MMM d", ms); }
std::string fullDateTimeText(int64_t ms) { return posixDateText(u"MMM d, yyyy, h:mm a", ms); }

bool sameCalendarDay(int64_t a_ms, int64_t b_ms) {
  auto a = calendarAt(a_ms), b = calendarAt(b_ms);
  return a && b && sameDay(*a, *b);
}

std::string relativeDayText(int64_t date_ms, int64_t now_ms) {
  auto date = calendarAt(date_ms), day = calendarAt(now_ms);
  if (!date || !day) return monthDayText(date_ms);
  if (sameDay(*date, *day)) return timeOfDayText(date_ms);
  UErrorCode status = U_ZERO_ERROR;
  // Moves `day` itself, so the check for today has to come first. Stepping the date field, not
  // subtracting 24 hours, also holds on days of 23 or 25 hours.
  day->add(UCAL_DATE, -1, status);
  if (U_SUCCESS(status) && sameDay(*date, *day)) return "Yesterday";
  return monthDayText(date_ms);
}

}  // namespace pelk::design
