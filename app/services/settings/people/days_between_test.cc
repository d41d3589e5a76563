// Whole calendar days in Berlin, where summer time starts on 2026-03-29 (a day of 23 hours) and
// ends on 2026-10-25 (25 hours). The zone is set before main, so ICU's default zone is Berlin's
// from its first use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "app/services/settings/people/access_rules.h"
#include "app/services/settings/people/add_people.h"

namespace pelk::app::views {
namespace {

const bool kInBerlin = [] {
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  return true;
}();

// A wall-clock moment in Berlin, by its UTC offset on that day.
PeopleDate berlin(const char* text) { return *account::PeopleWire::parseDate(std::string(text)); }

TEST(DaysBetween, CountsCalendarDaysNotHours) {
  ASSERT_TRUE(kInBerlin);
  const struct {
    const char *later, *earlier;
    int64_t days;
  } rows[] = {
      {"2026-06-10T23:59:00+02:00", "2026-06-10T00:01:00+02:00", 0},
      {"2026-06-11T00:01:00+02:00", "2026-06-10T23:59:00+02:00", 1},
      {"2026-06-09T12:00:00+02:00", "2026-06-10T12:00:00+02:00", -1},
      // 22:30 UTC is already the next day in Berlin.
      {"2026-06-10T22:30:00Z", "2026-06-10T21:30:00Z", 1},
      // Across the spring change: midnight to midnight is 23 hours, still one day.
      {"2026-03-30T00:00:00+02:00", "2026-03-29T00:00:00+01:00", 1},
      {"2026-03-30T00:30:00+02:00", "2026-03-28T23:30:00+01:00", 2},
      // And the autumn one, 25 hours.
      {"2026-10-26T00:00:00+01:00", "2026-10-25T00:00:00+02:00", 1},
      {"2026-10-25T23:59:00+01:00", "2026-10-25T00:00:00+02:00", 0},
      {"2027-01-01T00:00:00+01:00", "2026-01-01T00:00:00+01:00", 365},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.later) + " after " + r.earlier);
    EXPECT_EQ(daysBetween(berlin(r.later), berlin(r.earlier)), r.days);
  }
}

// "End of month" is the first instant of the next month on the local calendar, across a year's end
// and in a month whose clocks change.
TEST(GuestEndDate, EndOfMonthIsTheFirstMidnightOfTheNextMonth) {
  ASSERT_TRUE(kInBerlin);
  const struct {
    const char *now, *end;
  } rows[] = {
      {"2026-06-10T12:00:00+02:00", "2026-07-01T00:00:00+02:00"},
      {"2026-12-31T23:30:00+01:00", "2027-01-01T00:00:00+01:00"},
      {"2026-03-01T00:00:00+01:00", "2026-04-01T00:00:00+02:00"},
      {"2026-10-31T23:59:00+01:00", "2026-11-01T00:00:00+01:00"},
  };
  for (const auto& r : rows) EXPECT_EQ(guestEndDateFor(-1, berlin(r.now)), berlin(r.end)) << r.now;
}

}  // namespace
}  // namespace pelk::app::views
