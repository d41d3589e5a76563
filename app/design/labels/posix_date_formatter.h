#pragma once
// The one maker of fixed-pattern date formatters: English ("en_US_POSIX") month and weekday names
// and AM/PM whatever the person's language, in the process's time zone. Every fixed date text of
// the application (list dates, version stamps, copy names) is formatted through it.
//
// Thread-safety: callable from any thread. ICU formatters cannot format on two threads at once, so
// each thread keeps its own, one per pattern, for the life of the thread; the formatter handed out
// is moved to the process's time zone again whenever that has changed, and must be used only on
// the calling thread.

#include <unicode/smpdtfmt.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace pelk::design {

// The calling thread's formatter of `pattern`; none when ICU refuses the pattern.
icu::SimpleDateFormat* posixDateFormatter(std::u16string_view pattern);

// A date (milliseconds since 1970) in `pattern`; empty when the pattern is refused.
std::string posixDateText(std::u16string_view pattern, int64_t date_ms);

}  // namespace pelk::design
