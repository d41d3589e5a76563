/*
 * Turns internet date-times into clock time points and back. Reading goes by position: the fixed
 * digit groups and separators are checked at their offsets, then the ranges and the calendar, and
 * a cursor then walks the optional fraction and the zone to the end of the text. A mismatch
 * anywhere gives nothing, with no partial date.
 */
#include "app/account/internet_date.h"

#include <ctime>

namespace pelk::app::account {
namespace {

// The value of `count` decimal digits at `at`, or -1.
int digits(std::string_view text, size_t at, size_t count) {
  // Text too short for the group gives -1 too, so callers may ask for any offset without checking
  // the length.
  if (at + count > text.size()) return -1;
  int v = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

bool is_at(std::string_view text, size_t at, char c) { return at < text.size() && text[at] == c; }

}  // namespace

std::optional<std::chrono::system_clock::time_point> readInternetDate(std::string_view text) {
  using namespace std::chrono;
  const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
  if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return std::nullopt;
  if (!is_at(text, 4, '-') || !is_at(text, 7, '-') || !(is_at(text, 10, 'T') || is_at(text, 10, 't')) ||
      !is_at(text, 13, ':') || !is_at(text, 16, ':')) {
    return std::nullopt;
  }
  // A leap second, written as 60, is refused.
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                            std::chrono::day(static_cast<unsigned>(day))};
  // Catches days the month does not have, such as 2023-02-29.
  if (!date.ok()) return std::nullopt;
  size_t at = 19;
  nanoseconds fraction{0};
  if (is_at(text, at, '.')) {
    ++at;
    const size_t start = at;
    // Nanoseconds in the first decimal place. ".25" adds 2 * 100000000 and 5 * 10000000, which is
    // 250 ms; after nine digits the scale is 0, so further digits are accepted and add nothing.
    int64_t scale = 100000000;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      fraction += nanoseconds((text[at] - '0') * scale);
      scale /= 10;
      ++at;
    }
    if (at == start) return std::nullopt;
  }
  seconds offset{0};
  if (is_at(text, at, 'Z') || is_at(text, at, 'z')) {
    ++at;
  } else if (is_at(text, at, '+') || is_at(text, at, '-')) {
    const int oh = digits(text, at + 1, 2), om = digits(text, at + 4, 2);
    if (oh < 0 || om < 0 || !is_at(text, at + 3, ':') || oh > 23 || om > 59) return std::nullopt;
    offset = hours(oh) + minutes(om);
    if (text[at] == '-') offset = -offset;
    at += 6;
  } else {
    return std::nullopt;
  }
  // Anything left after the zone refuses the whole text.
  if (at != text.size()) return std::nullopt;
  const auto local = sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
  // The offset is subtracted to reach UTC: 12:00 at +02:00 is 10:00Z.
  return time_point_cast<system_clock::duration>(local - offset + fraction);
}

std::string internetDateText(std::chrono::system_clock::time_point t) {
  using Clock = std::chrono::system_clock;
  // Floored first, so times before 1970 round down too: half a second before the epoch reads
  // 23:59:59, not 00:00:00.
  const std::time_t whole = Clock::to_time_t(std::chrono::floor<std::chrono::seconds>(t));
  std::tm utc{};
  gmtime_r(&whole, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace pelk::app::account
