#include "app/models/versions/version_sections.h"

#include <unicode/calendar.h>

#include <memory>
#include <optional>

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

// The headings of one list: now's day, the day before and now's year are found once, and a day
// other than those is worded once for its run, so a long history costs a calendar per day it
// spans rather than per version.
class DayHeadings {
 public:
  explicit DayHeadings(int64_t now_ms) : now_(now_ms) {
    if (auto today = dayOf(now_ms)) {
      today_ = *today;
      if (auto before = dayBefore(now_ms); before) {
        if (auto yesterday = dayOf(*before)) yesterday_ = *yesterday;
      }
    }
  }

  const std::string& of(int64_t ms) {
    if (today_ && today_->holds(ms)) return kToday;
    if (yesterday_ && yesterday_->holds(ms)) return kYesterday;
    if (!last_ || !last_->holds(ms)) {
      last_ = dayOf(ms);
      if (!last_) {
        // No calendar: word this moment alone.
        lastHeading_ = versionHeading(ms, now_);
        return lastHeading_;
      }
      lastHeading_ = sameYear(ms, now_) ? design::posixDateText(u"EEEE, MMM d", ms)
                                        : design::posixDateText(u"MMM d, yyyy", ms);
    }
    return lastHeading_;
  }

 private:
  struct Day {
    int64_t from, to;  // [from, to) in milliseconds
    bool holds(int64_t ms) const { return ms >= from && ms < to; }
  };
  // The calendar day around a moment, in the process's time zone.
  static std::optional<Day> dayOf(int64_t ms) {
    auto c = calendarAt(ms);
    if (!c) return std::nullopt;
    UErrorCode s = U_ZERO_ERROR;
    c->set(UCAL_HOUR_OF_DAY, 0);
    c->set(UCAL_MINUTE, 0);
    c->set(UCAL_SECOND, 0);
    c->set(UCAL_MILLISECOND, 0);
    const UDate from = c->getTime(s);
    c->add(UCAL_DATE, 1, s);
    const UDate to = c->getTime(s);
    if (U_FAILURE(s)) return std::nullopt;
    return Day{static_cast<int64_t>(from), static_cast<int64_t>(to)};
  }

  inline static const std::string kToday = "Today";
  inline static const std::string kYesterday = "Yesterday";
  int64_t now_;
  std::optional<Day> today_, yesterday_, last_;
  std::string lastHeading_;
};

}  // namespace

std::string versionHeading(int64_t written_ms, int64_t now_ms) {
  if (design::sameCalendarDay(written_ms, now_ms)) return "Today";
  if (auto yesterday = dayBefore(now_ms); yesterday && design::sameCalendarDay(written_ms, *yesterday)) {
    return "Yesterday";
  }
  if (sameYear(written_ms, now_ms)) return design::posixDateText(u"EEEE, MMM d", written_ms);
  return design::posixDateText(u"MMM d, yyyy", written_ms);
}

std::vector<std::string> versionHeadings(const std::vector<FileVersion>& versions, int64_t now_ms) {
  DayHeadings headings(now_ms);
  std::vector<std::string> out;
  out.reserve(versions.size());
  for (const FileVersion& v : versions) out.push_back(headings.of(static_cast<int64_t>(v.written)));
  return out;
}

std::vector<VersionSection> versionSections(const std::vector<FileVersion>& versions, int64_t now_ms) {
  DayHeadings headings(now_ms);
  std::vector<VersionSection> sections;
  for (const FileVersion& v : versions) {
    const std::string& heading = headings.of(static_cast<int64_t>(v.written));
    if (sections.empty() || sections.back().heading != heading) sections.push_back({heading, {}});
    sections.back().versions.push_back(v);
  }
  return sections;
}

}  // namespace pelk::app::views
