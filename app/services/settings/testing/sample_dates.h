// SampleDates: the times of day the canned settings data shows ("last opened at 09:02"), all on
// one day: the day of a reference moment read from the clock once, at the first time asked for, so
// sample times asked on either side of midnight still fall on the same day. A time the day does
// not have (a clock change skipped it) is the first moment after the skip; a time the day has
// twice is its first.
//
// Thread-safety: one object per thread; times are read in the process's time zone.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace pelk::app::views::testing {

class SampleDates {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  explicit SampleDates(Clock now = [] { return std::chrono::system_clock::now(); }) : now_(std::move(now)) {}

  // That hour and minute, second 0, on the reference day; the reference moment itself when the
  // calendar cannot place it.
  std::chrono::system_clock::time_point at(int hour, int minute);
  // Midnight starting that calendar day (month 1 to 12); the reference moment when there is none.
  std::chrono::system_clock::time_point day(int year, int month, int dayOfMonth);

 private:
  std::chrono::system_clock::time_point reference();

  Clock now_;
  std::optional<std::chrono::system_clock::time_point> reference_;
};

// The first whole minute on the local calendar day (year, month 1 to 12, day) whose wall time is
// hour:minute or later, when the day has one; none otherwise.
std::optional<std::chrono::system_clock::time_point> localTimeOn(int year, int month, int day, int hour, int minute);

}  // namespace pelk::app::views::testing
