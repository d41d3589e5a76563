/*
 * Checks the date texts against fixed moments in New York time, under a German default locale that
 * the English texts must ignore. SetUp has to run before any moment is built, because wallClock
 * and the code under test both read the default time zone.
 */
#include "app/design/labels/relative_day.h"

#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/timezone.h>
#include <unicode/locid.h>

#include <memory>

#include "app/design/labels/testing/wall_clock.h"

namespace pelk::design {
namespace {

using testing::wallClock;
// Months count from 1 here; wallClock shifts them to ICU's zero-based ones.
constexpr auto at = wallClock;

class RelativeDay : public ::testing::Test {
 protected:
  void SetUp() override {
    // adoptDefault takes ownership of the new zone.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("America/New_York"));
    icu::Locale::setDefault(icu::Locale("de_DE"), status_);  // the texts stay English
  }
  UErrorCode status_ = U_ZERO_ERROR;
};

TEST_F(RelativeDay, TodayYesterdayOrMonthAndDay) {
  // A morning hour leaves room for a later time on the same day: 15:07 is still ahead and reads as
  // a time, not a date.
  const int64_t now = at(2025, 3, 4, 9, 5);
  const struct {
    int64_t date;
    const char* text;
  } cases[] = {
      {now, "9:05 AM"},
      {at(2025, 3, 4, 15, 7), "3:07 PM"},
      {at(2025, 3, 4, 0, 0), "12:00 AM"},
      {at(2025, 3, 3, 23, 59), "Yesterday"},
      {at(2025, 3, 3, 0, 0), "Yesterday"},
      {at(2025, 3, 2, 12, 0), "Mar 2"},
      {at(2025, 3, 5, 8, 0), "Mar 5"},      // tomorrow
      {at(2025, 3, 11, 8, 0), "Mar 11"},    // next week
      {at(2023, 12, 25, 8, 0), "Dec 25"},   // more than a year ago: no year
  };
  for (const auto& c : cases) EXPECT_EQ(relativeDayText(c.date, now), c.text) << c.text;
  // The day before carries back into February (2024 is a leap year).
  EXPECT_EQ(relativeDayText(at(2024, 2, 29, 18, 0), at(2024, 3, 1, 8, 0)), "Yesterday");
  // Only six and a half hours apart, but across a year's end: day 366 of 2024 against day 1 of
  // 2025.
  EXPECT_EQ(relativeDayText(at(2024, 12, 31, 18, 0), at(2025, 1, 1, 0, 30)), "Yesterday");
  EXPECT_EQ(fullDateTimeText(at(2025, 3, 4, 15, 7)), "Mar 4, 2025, 3:07 PM");
}

}  // namespace
}  // namespace pelk::design
