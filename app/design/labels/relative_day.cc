#include "app/design/labels/relative_day.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <memory>
#include <mutex>

namespace pelk::design {
namespace {

// ICU formatters are not safe to share across threads for formatting; each thread keeps its own
// copy of the three, made once per thread from the process's default time zone.
struct Formatters {
  std::unique_ptr<icu::SimpleDateFormat> timeOfDay;
  std::unique_ptr<icu::SimpleDateFormat> monthDay;
  std::unique_ptr<icu::SimpleDateFormat> full;
};

std::unique_ptr<icu::SimpleDateFormat> make(const char16_t* pattern) {
  UErrorCode status = U_ZERO_ERROR;
  auto f = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(pattern), icu::Locale("en_US_POSIX"), status);
  return U_SUCCESS(status) ? std::move(f) : nullptr;
}

Formatters& formatters() {
  thread_local Formatters f{make(u"h:mm a"), make(u"MMM d"), make(u"MMM d, yyyy, h:mm a")};
  return f;
}

std::string format(icu::SimpleDateFormat* f, int64_t ms) {
  if (!f) return {};
  icu::UnicodeString text;
  f->format(static_cast<UDate>(ms), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

bool sameDay(icu::Calendar& a, icu::Calendar& b) {
  UErrorCode s = U_ZERO_ERROR;
  return a.get(UCAL_ERA, s) == b.get(UCAL_ERA, s) && a.get(UCAL_YEAR, s) == b.get(UCAL_YEAR, s) &&
         a.get(UCAL_DAY_OF_YEAR, s) == b.get(UCAL_DAY_OF_YEAR, s) && U_SUCCESS(s);
}

}  // namespace

std::string timeOfDayText(int64_t ms) { return format(formatters().timeOfDay.get(), ms); }
std::string monthDayText(int64_t ms) { return format(formatters().monthDay.get(), ms); }
std::string fullDateTimeText(int64_t ms) { return format(formatters().full.get(), ms); }

std::string relativeDayText(int64_t date_ms, int64_t now_ms) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> date(icu::Calendar::createInstance(status));
  std::unique_ptr<icu::Calendar> day(icu::Calendar::createInstance(status));
  if (U_FAILURE(status)) return monthDayText(date_ms);
  date->setTime(static_cast<UDate>(date_ms), status);
  day->setTime(static_cast<UDate>(now_ms), status);
  if (U_SUCCESS(status) && sameDay(*date, *day)) return timeOfDayText(date_ms);
  day->add(UCAL_DATE, -1, status);
  if (U_SUCCESS(status) && sameDay(*date, *day)) return "Yesterday";
  return monthDayText(date_ms);
}

}  // namespace pelk::design
