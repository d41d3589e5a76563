// Milliseconds of a wall-clock moment in the process's time zone, for the date texts' tables.
#pragma once

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include <cstdint>
#include <memory>

namespace pelk::design::testing {

inline int64_t wallClock(int year, int month, int day, int hour, int minute) {
  UErrorCode s = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> c(icu::Calendar::createInstance(icu::Locale("en_US_POSIX"), s));
  c->clear();
  c->set(year, month - 1, day, hour, minute, 0);
  return static_cast<int64_t>(c->getTime(s));
}

}  // namespace pelk::design::testing
