// The sample times under fixed time zones: one reference day however late the first ask comes,
// and the days a clock change shortens or lengthens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/services/settings/testing/fixed_zone.h"
#include "app/services/settings/testing/sample_dates.h"

namespace pelk::app::views::testing {
namespace {

using std::chrono::system_clock;

std::string utcText(system_clock::time_point at) {
  const std::time_t t = system_clock::to_time_t(at);
  std::tm u{};
  gmtime_r(&t, &u);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &u);
  return text;
}

TEST(SampleDates, EveryTimeFallsOnTheReferenceDayOnceAskedAcrossMidnight) {
  struct Row {
    const char* what;
    const char* zone;
    std::vector<const char*> clock;  // what the clock reads at each look
    std::vector<std::pair<int, int>> asked;
    std::vector<const char*> expected;
  };
  const std::vector<Row> rows = {
      // 23:59:30 in Berlin, then 00:00:30 of the next day: both times stay on the 31st.
      {"a minute before midnight", "Europe/Berlin", {"2026-12-31T22:59:30Z", "2026-12-31T23:00:30Z"},
       {{9, 2}, {15, 48}}, {"2026-12-31T08:02:00Z", "2026-12-31T14:48:00Z"}},
      // At noon one time is behind and one ahead: still one day.
      {"noon", "Europe/Berlin", {"2026-06-10T10:00:00Z", "2026-06-10T10:00:00Z"},
       {{9, 2}, {15, 48}}, {"2026-06-10T07:02:00Z", "2026-06-10T13:48:00Z"}},
      {"a time the spring change skips is the first after it", "America/New_York", {"2027-03-14T16:00:00Z"},
       {{2, 30}, {1, 59}}, {"2027-03-14T07:00:00Z", "2027-03-14T06:59:00Z"}},
      {"a time the autumn change repeats is the first of the two", "America/New_York", {"2027-11-07T17:00:00Z"},
       {{1, 30}, {2, 0}}, {"2027-11-07T05:30:00Z", "2027-11-07T07:00:00Z"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FixedZone zone(row.zone);
    size_t looks = 0;
    SampleDates dates([&] { return utcMoment(row.clock[std::min(looks++, row.clock.size() - 1)]); });
    for (size_t i = 0; i < row.asked.size(); ++i) {
      EXPECT_EQ(utcText(dates.at(row.asked[i].first, row.asked[i].second)), row.expected[i]);
    }
    EXPECT_EQ(looks, 1u);
  }
}

TEST(SampleDates, ADayStartsAtItsMidnightAndAnImpossibleOneIsTheReference) {
  FixedZone zone("Europe/Berlin");
  SampleDates dates([] { return utcMoment("2026-12-29T09:17:00Z"); });
  EXPECT_EQ(utcText(dates.day(2027, 1, 9)), "2027-01-08T23:00:00Z");
  // No day has an hour 25.
  EXPECT_EQ(utcText(dates.at(25, 0)), "2026-12-29T09:17:00Z");
}

}  // namespace
}  // namespace pelk::app::views::testing
