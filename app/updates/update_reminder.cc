/*
 * Works out when an update reminder is due and keeps it as text. Local wall times become
 * milliseconds since 1970 through localWallTime, and localDayOf finds the calendar date to start
 * from; the presets and the picked time are both built on these two. Stored turns a reminder into
 * JSON and back, and TimeDigits holds the rules for the hour and minute fields. Input that cannot
 * be used gives nullopt, or the field's lowest value in TimeDigits.
 */
#include "app/updates/update_reminder.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <tuple>

namespace pelk::app::updates {
namespace {

using Wall = std::tuple<int, int, int, int, int, int>;

// The parts run from year to second, so comparing two tuples compares the times they stand for.
// localWallTime needs this for its search.
Wall wallOf(time_t t) {
  tm parts{};
  localtime_r(&t, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

// The wall time read as if it were UTC: the moment the local one is near.
std::optional<time_t> naive(int year, int month, int day, int hour, int minute, int second) {
  // timegm carries fields that are out of range into the next unit, so 31 February becomes 2 or 3
  // March here. localWallTime catches that by comparing with the wanted parts.
  tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  const time_t t = timegm(&parts);
  if (t == static_cast<time_t>(-1)) return std::nullopt;
  return t;
}

// Seconds to add to UTC to get local time at that moment, daylight saving included: 3600 for one
// hour ahead.
long offsetAt(time_t t) {
  tm parts{};
  localtime_r(&t, &parts);
  return parts.tm_gmtoff;
}

std::string formatted(int64_t value, bool pad) {
  char text[32];
  std::snprintf(text, sizeof text, pad ? "%02lld" : "%lld", static_cast<long long>(value));
  return text;
}

}  // namespace

// Local time is UTC plus the offset, so each nearby offset is taken from the guess and kept if the
// result reads back as the wanted time. When clocks go back, 02:30 happens twice and the earlier
// moment wins. When they jump from 02:00 to 03:00, 02:30 never happens and the result is the jump
// itself, which reads 03:00.
std::optional<int64_t> localWallTime(int year, int month, int day, int hour, int minute, int second) {
  // localtime_r need not look at the time zone setting again by itself; this picks up a change
  // made while the process runs.
  tzset();
  const auto guess = naive(year, month, day, hour, minute, second);
  if (!guess) return std::nullopt;
  const Wall wanted{year, month, day, hour, minute, second};
  // A day holds at most one change of offset near a wall time: the offsets a day either side.
  const long offsets[3] = {offsetAt(*guess - 86400), offsetAt(*guess), offsetAt(*guess + 86400)};
  std::optional<time_t> first;
  for (const long o : offsets) {
    const time_t t = *guess - o;
    if (wallOf(t) == wanted && (!first || t < *first)) first = t;
  }
  if (first) return int64_t{*first} * 1000;
  // In a gap: between the two readings the wall time only grows, so the first moment at or past
  // the wanted one is where the clocks jumped.
  time_t lo = *guess - *std::max_element(std::begin(offsets), std::end(offsets));
  time_t hi = *guess - *std::min_element(std::begin(offsets), std::end(offsets));
  // The search needs lo before the wanted time and hi at or past it. A date that does not exist
  // fails here: for 31 February lo already reads as March, so there is no result.
  if (wallOf(lo) >= wanted || wallOf(hi) < wanted) return std::nullopt;
  // hi stays at or past the wanted time and lo before it, so once they are one second apart hi is
  // the first moment after the gap.
  while (hi - lo > 1) {
    const time_t mid = lo + (hi - lo) / 2;
    (wallOf(mid) >= wanted ? hi : lo) = mid;
  }
  return int64_t{hi} * 1000;
}

std::optional<LocalDay> localDayOf(int64_t ms, int add_days) {
  tzset();
  // floor instead of a cast, which would round towards zero: -1 ms belongs to second -1, not 0.
  const time_t t = static_cast<time_t>(std::floor(double(ms) / 1000.0));
  tm parts{};
  if (!localtime_r(&t, &parts)) return std::nullopt;
  // Noon UTC of that date, moved by whole days, stays on the date whatever the zone.
  const auto noon = naive(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, 12, 0, 0);
  if (!noon) return std::nullopt;
  // Adding 24 hours to the local moment could miss a date: from 23:30 before a 23-hour day it
  // lands at 00:30 two dates on. UTC days all count 86400 seconds here.
  const time_t moved = *noon + time_t{add_days} * 86400;
  tm day{};
  // Read back in UTC because the noon was made in UTC; a zone 13 hours ahead would already show
  // the next date.
  if (!gmtime_r(&moved, &day)) return std::nullopt;
  return LocalDay{day.tm_year + 1900, day.tm_mon + 1, day.tm_mday};
}

const char* kindName(UpdateReminder::Option::Kind kind) {
  switch (kind) {
    case UpdateReminder::Option::Kind::hour: return "hour";
    case UpdateReminder::Option::Kind::tonight: return "tonight";
    case UpdateReminder::Option::Kind::tomorrow: return "tomorrow";
  }
  return "hour";
}

std::string UpdateReminder::Stored::encoded() const {
  QJsonObject o;
  o.insert(QStringLiteral("version"), QString::fromStdString(version));
  // Seconds with a fraction, counted from k2001Seconds; load() adds the same constant back, so the
  // two must change together.
  o.insert(QStringLiteral("at"), double(atMs) / 1000.0 - double(k2001Seconds));
  return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

std::optional<UpdateReminder::Stored> UpdateReminder::Stored::load(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(*text), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonValue version = doc.object().value(QStringLiteral("version"));
  const QJsonValue at = doc.object().value(QStringLiteral("at"));
  if (!version.isString() || !at.isDouble() || !std::isfinite(at.toDouble())) return std::nullopt;
  const double ms = (at.toDouble() + double(k2001Seconds)) * 1000.0;
  // Just under 2^53, up to which a double holds whole numbers exactly; it also keeps the
  // conversion to int64_t in range.
  if (std::fabs(ms) > 9e15) return std::nullopt;
  // Rounded, not cut off, because dividing by 1000 and multiplying back can end a hair below the
  // original millisecond.
  return Stored{version.toString().toStdString(), static_cast<int64_t>(std::llround(ms))};
}

std::vector<UpdateReminder::Option> UpdateReminder::options(int64_t now_ms) {
  std::vector<Option> out;
  // An hour of elapsed time, so it needs no calendar and is there even if the date lookups fail.
  out.push_back({Option::Kind::hour, "In 1 hour", now_ms + 3600 * 1000});
  if (const auto today = localDayOf(now_ms)) {
    const auto tonight = localWallTime(today->year, today->month, today->day, 20, 0, 0);
    // Dropped from 20:00 sharp on, so the presets shrink to two in the evening.
    if (tonight && *tonight > now_ms) out.push_back({Option::Kind::tonight, "Tonight", *tonight});
  }
  if (const auto next = localDayOf(now_ms, 1)) {
    if (const auto morning = localWallTime(next->year, next->month, next->day, 9, 0, 0))
      out.push_back({Option::Kind::tomorrow, "Tomorrow morning", *morning});
  }
  return out;
}

std::optional<int64_t> readWholeNumber(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    i = 1;
  }
  // Rejects an empty text or a lone sign. With at most 15 digits, leading zeros included, the sum
  // below cannot overflow.
  if (i == text.size() || text.size() - i > 15) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

std::optional<int64_t> UpdatePick::dateAfter(int64_t now_ms) const {
  const auto h = readWholeNumber(hour);
  const auto m = readWholeNumber(minute);
  if (!h || !m || *h < 1 || *h > 12 || *m < 0 || *m > 59) return std::nullopt;
  const auto on = localDayOf(now_ms, day == UpdateReminder::Day::tomorrow ? 1 : 0);
  if (!on) return std::nullopt;
  // The remainder turns 12 into 0 before the afternoon is added: 12 AM is hour 0, 12 PM is 12 and
  // 3 PM is 15.
  const int hour_of_day = static_cast<int>(*h % 12) + (pm ? 12 : 0);
  const auto at = localWallTime(on->year, on->month, on->day, hour_of_day, static_cast<int>(*m), 0);
  // A time already past today is refused, not moved to tomorrow.
  if (!at || *at <= now_ms) return std::nullopt;
  return at;
}

// Keeps the first two numeric characters and drops the rest, so "a1b23" gives "12". Characters are
// counted, not bytes, and numerals of other scripts pass too; readWholeNumber reads just 0 to 9.
std::string TimeDigits::sanitise(std::string_view text) {
  std::string out;
  int kept = 0;
  int32_t i = 0;
  const auto n = static_cast<int32_t>(text.size());
  while (i < n && kept < 2) {
    const int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, n, c);
    // U8_NEXT has already moved i past the malformed bytes and reports them as a negative value,
    // so skipping them cannot loop forever.
    if (c < 0) continue;
    const int32_t type = u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE);
    if (type == U_NT_NONE) continue;
    out.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
    ++kept;
  }
  return out;
}

// Steps around the range, which must not be empty: minute 58 plus 5 in 0 to 59 gives 63 % 60 = 3,
// and hour 12 plus 1 in 1 to 12 gives 1. Text that is no number counts as the lowest value before
// the step.
std::string TimeDigits::step(std::string_view text, int by, int lower, int upper, bool pad) {
  const int64_t n = int64_t{upper} - lower + 1;
  const int64_t value = readWholeNumber(text).value_or(lower);
  int64_t moved = (value - lower + by) % n;
  // The remainder of a negative number is negative in C++: hour 1 minus 1 gives -1, raised to 11
  // and so hour 12.
  if (moved < 0) moved += n;
  return formatted(lower + moved, pad);
}

// Unlike step(), this stops at the ends: "75" becomes 59 in a minute field, and a blank field gets
// the lowest value.
std::string TimeDigits::commit(std::string_view text, int lower, int upper, bool pad) {
  const int64_t value = readWholeNumber(text).value_or(lower);
  return formatted(std::clamp<int64_t>(value, lower, upper), pad);
}

}  // namespace pelk::app::updates
