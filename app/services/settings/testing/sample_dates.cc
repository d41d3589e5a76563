#include "app/services/settings/testing/sample_dates.h"

#include <ctime>
#include <tuple>

namespace pelk::app::views::testing {
namespace {

using std::chrono::system_clock;

// Longer than any day a clock change makes, so that a scan from before the day's midnight
// reaches its last minute.
constexpr std::time_t kScanSeconds = 30 * 3600;
// Farther than any zone's change of offset in one night.
constexpr std::time_t kLeadSeconds = 3 * 3600;

}  // namespace

std::optional<system_clock::time_point> localTimeOn(int year, int month, int day, int hour, int minute) {
  std::tm midnight{};
  midnight.tm_year = year - 1900;
  midnight.tm_mon = month - 1;
  midnight.tm_mday = day;
  midnight.tm_isdst = -1;
  const std::time_t near = std::mktime(&midnight);
  if (near == std::time_t(-1)) return std::nullopt;
  // mktime places a wall time that is skipped or repeated either way, so the day is scanned
  // minute by minute from before it: the first minute at or past the time is the one wanted.
  std::time_t t = near - kLeadSeconds;
  t -= ((t % 60) + 60) % 60;
  const auto wanted = std::make_tuple(year - 1900, month - 1, day, hour, minute);
  for (const std::time_t end = t + kScanSeconds + kLeadSeconds; t <= end; t += 60) {
    std::tm local{};
    if (!localtime_r(&t, &local)) return std::nullopt;
    const auto seen = std::make_tuple(local.tm_year, local.tm_mon, local.tm_mday, local.tm_hour, local.tm_min);
    const auto seenDay = std::make_tuple(local.tm_year, local.tm_mon, local.tm_mday);
    const auto wantedDay = std::make_tuple(year - 1900, month - 1, day);
    if (seenDay > wantedDay) return std::nullopt;
    if (seen >= wanted) return system_clock::from_time_t(t);
  }
  return std::nullopt;
}

system_clock::time_point SampleDates::reference() {
  if (!reference_) reference_ = now_();
  return *reference_;
}

system_clock::time_point SampleDates::at(int hour, int minute) {
  const system_clock::time_point ref = reference();
  const std::time_t t = system_clock::to_time_t(ref);
  std::tm local{};
  if (!localtime_r(&t, &local)) return ref;
  return localTimeOn(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, hour, minute).value_or(ref);
}

system_clock::time_point SampleDates::day(int year, int month, int dayOfMonth) {
  return localTimeOn(year, month, dayOfMonth, 0, 0).value_or(reference());
}

}  // namespace pelk::app::views::testing
