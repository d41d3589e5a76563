#include "app/design/labels/time_span.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace pelk::design {
namespace {

TEST(ShortSpan, TheTwoLargestUnitsOfDaysHoursAndMinutes) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("de_DE"), status);  // the text stays English
  const struct {
    int64_t seconds;
    const char* text;
  } cases[] = {
      {-5, ""},
      {0, ""},
      {59, ""},
      {60, "1 min"},
      {119, "1 min"},  // cut to whole minutes, never rounded up
      {120, "2 min"},
      {3600, "1 hr"},
      {3600 + 5 * 60, "1 hr, 5 min"},
      {86'400, "1 day"},
      {86'400 + 3 * 60, "1 day"},  // a zero hour ends the two units: the minutes go unsaid
      {2 * 86'400 + 3 * 3600 + 59 * 60, "2 days, 3 hr"},
      {30 * 86'400, "30 days"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortSpanText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace pelk::design
