#include "app/design/labels/relative_day.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <map>
#include <memory>

namespace pelk::design {
namespace {

// ICU formatters are not safe to share across threads for formatting; each thread keeps its own,
// one per pattern, made from the process's default time zone and moved to it again when it changes.
icu::SimpleDateFormat* formatter(std::u16string_view pattern) {
  thread_local std::map<std::u16string, std::unique_ptr<icu::SimpleDateFormat>, std::less<>> made;
  auto at = made.find(pattern);
  if (at == made.end()) {
    UErrorCode status = U_ZERO_ERROR;
    auto f = std::make_unique<icu::SimpleDateFormat>(
        icu::UnicodeString(pattern.data(), static_cast<int32_t>(pattern.size())), icu::Locale("en_US_POSIX"), status);
    at = made.emplace(std::u16string(pattern), U_SUCCESS(status) ? std::move(f) : nullptr).first;
  }
  icu::SimpleDateFormat* f = at->second.get();
  if (f) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    if (*zone != f->getTimeZone()) f->adoptTimeZone(zone.release());
  }
  return f;
}

std::unique_ptr<icu::Calendar> calendarAt(int64_t ms) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> c(icu::Calendar::createInstance(status));
  if (U_FAILURE(status)) return nullptr;
  c->setTime(static_cast<UDate>(ms), status);
  return U_SUCCESS(status) ? std::move(c) : nullptr;
}

bool sameDay(icu::Calendar& a, icu::Calendar& b) {
  UErrorCode s = U_ZERO_ERROR;
  return a.get(UCAL_ERA, s) == b.get(UCAL_ERA, s) && a.get(UCAL_YEAR, s) == b.get(UCAL_YEAR, s) &&
         a.get(UCAL_DAY_OF_YEAR, s) == b.get(UCAL_DAY_OF_YEAR, s) && U_SUCCESS(s);
}

}  // namespace

std::string posixDateText(std::u16string_view pattern, int64_t ms) {
  icu::SimpleDateFormat* f = formatter(pattern);
  if (!f) return {};
  icu::UnicodeString text;
  f->format(static_cast<UDate>(ms), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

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
  day->add(UCAL_DATE, -1, status);
  if (U_SUCCESS(status) && sameDay(*date, *day)) return "Yesterday";
  return monthDayText(date_ms);
}

}  // namespace pelk::design
