// The small texts the main window shows for an item: when it was changed and how long a clip runs.
//
// Thread-safety: callable from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace pelk::app::views {

// "Today, 3:07 PM" for a date on now's calendar day in the process's time zone, else
// "Mar 2, 3:07 PM"; always English, never the year. Dates are Unix milliseconds.
std::string modifiedText(int64_t date_ms, int64_t now_ms);

// "mm:ss" under an hour, "h:mm:ss" from an hour on, of the whole seconds; "00:00" for a value that
// is negative or no finite number.
std::string durationText(double seconds);

}  // namespace pelk::app::views
