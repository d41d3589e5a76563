// Putting an offer off: the reminder kept for one version (as the JSON text stored under
// "pelkos.updateRemindAt"), the remind menu's presets, the pick-a-time menu's pick and its two-digit
// fields. Dates are milliseconds since 1970 UTC; the calendar is the process's local time zone
// (TZ), where a wall time that does not exist on a day is the next one that does and one that
// comes twice is the first.
//
// Thread-safety: values and pure functions; the calendar ones read the process's time zone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelk::app::updates {

inline constexpr const char* kRemindAtKey = "pelkos.updateRemindAt";
// Seconds from 1970-01-01 to 2001-01-01 UTC, the stored dates' origin.
inline constexpr int64_t k2001Seconds = 978307200;

struct UpdateReminder {
  // Remind the person of this version at this moment.
  struct Stored {
    std::string version;
    int64_t atMs = 0;
    bool operator==(const Stored&) const = default;

    // {"version": …, "at": seconds since 2001 as a floating-point number}.
    std::string encoded() const;
    // None for absent text and for text that is not that JSON.
    static std::optional<Stored> load(const std::optional<std::string>& text);
  };

  struct Option {
    enum class Kind { hour, tonight, tomorrow };
    Kind kind = Kind::hour;
    std::string title;
    int64_t atMs = 0;
    bool operator==(const Option&) const = default;
  };

  enum class Day { today, tomorrow };

  // "In 1 hour" an hour on, "Tonight" at 20:00 while that is still ahead, "Tomorrow morning" at
  // 09:00 the next day.
  static std::vector<Option> options(int64_t now_ms);
};

const char* kindName(UpdateReminder::Option::Kind kind);

// The moment the local calendar gives the wall time on that day (month 1-12): the first of two, or
// the next that exists when the clocks jump over it; none for a day the calendar cannot reach.
std::optional<int64_t> localWallTime(int year, int month, int day, int hour, int minute, int second = 0);
// The local date of a moment, days added by the calendar (not 24-hour steps).
struct LocalDay {
  int year = 0;
  int month = 0;
  int day = 0;
};
std::optional<LocalDay> localDayOf(int64_t ms, int add_days = 0);

// The time a person is picking in the pick-a-time menu; the host starts it at tomorrow, 9:00 AM.
struct UpdatePick {
  UpdateReminder::Day day = UpdateReminder::Day::tomorrow;
  std::string hour = "9";
  std::string minute = "00";
  bool pm = false;
  bool operator==(const UpdatePick&) const = default;

  // The picked moment when it reads and lies after now; none otherwise.
  std::optional<int64_t> dateAfter(int64_t now_ms) const;
};

// The two-digit fields' rules.
struct TimeDigits {
  // The numeric characters of the text (Unicode's, not only ASCII digits), the first two.
  static std::string sanitise(std::string_view text);
  // Arrow keys: the value (lower when unreadable) stepped, wrapping within lower..upper.
  static std::string step(std::string_view text, int by, int lower, int upper, bool pad);
  // Return: the value (lower when unreadable) clamped into lower..upper.
  static std::string commit(std::string_view text, int lower, int upper, bool pad);
};

// An optional sign, then decimal digits only; none for anything else (or nothing).
std::optional<int64_t> readWholeNumber(std::string_view text);

}  // namespace pelk::app::updates
