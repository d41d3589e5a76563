/*
 * Groups a file's versions under day headings. versionSections asks versionHeading for each
 * version's text and opens a section whenever it changes; the yesterday and same-year checks use
 * ICU calendars in the default time zone and locale. The current moment is passed in once, so all
 * headings of a list are measured against the same now.
 */
#include "app/views/versions/model/version_sections.h"

#include <unicode/calendar.h>

#include <memory>

#include "app/design/labels/posix_date_formatter.h"
#include "app/design/labels/relative_day.h"

namespace pelk::app::views {
namespace {

std::unique_ptr<icu::Calendar> calendarAt(int64_t ms) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> c(icu::Calendar::createInstance(status));
  if (U_FAILURE(status)) return nullptr;
  c->setTime(static_cast<UDate>(ms), status);
  return U_SUCCESS(status) ? std::move(c) : nullptr;
}

// Year numbers repeat across eras, so both must match. An ICU failure answers false, which leads
// to the heading that spells out the year.
bool sameYear(int64_t a_ms, int64_t b_ms) {
  auto a = calendarAt(a_ms), b = calendarAt(b_ms);
  if (!a || !b) return false;
  UErrorCode s = U_ZERO_ERROR;
  return a->get(UCAL_ERA, s) == b->get(UCAL_ERA, s) && a->get(UCAL_YEAR, s) == b->get(UCAL_YEAR, s) && U_SUCCESS(s);
}

// The same moment a calendar day earlier (carrying into months and years, keeping the time of day
// across a change of clocks); none when the calendar cannot form it.
std::optional<int64_t> dayBefore(int64_t ms) {
  auto c = calendarAt(ms);
  if (!c) return std::nullopt;
  UErrorCode s = U_ZERO_ERROR;
  c->add(UCAL_DATE, -1, s);
  const UDate at = c->getTime(s);
  if (U_FAILURE(s)) return std::nullopt;
  return static_cast<int64_t>(at);
}

}  // namespace

std::string versionHeading(int64_t written_ms, int64_t now_ms) {
  if (design::sameCalendarDay(written_ms, now_ms)) return "Today";
  // Tested before the year: on 1 January a version from 31 December reads "Yesterday", not a full
  // date.
  if (auto yesterday = dayBefore(now_ms); yesterday && design::sameCalendarDay(written_ms, *yesterday)) {
    return "Yesterday";
  }
  if (sameYear(written_ms, now_ms)) return design::posixDateText(u"EEEE, MMM d", written_ms);
  return design::posixDateText(u"MMM d, yyyy", written_ms);
}

std::vector<VersionSection> versionSections(const std::vector<FileVersion>& versions, int64_t now_ms) {
  std::vector<VersionSection> sections;
  for (const FileVersion& v : versions) {
    std::string heading = versionHeading(static_cast<int64_t>(v.written), now_ms);
    // Only the last section is compared, so the order given matters: headings Today, Yesterday,
    // Today make three sections.
    if (sections.empty() || sections.back().heading != heading) sections.push_back({std::move(heading), {}});
    sections.back().versions.push_back(v);
  }
  return sections;
}

}  // namespace pelk::app::views
