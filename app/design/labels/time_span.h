#pragma once
// A span of time as a person reads it in a short line: ICU's measure format of English ("en") in
// its short width, at most two units of days, hours and minutes, the largest first and a zero
// second unit left out ("2 days, 3 hr", "1 hr", "2 min"). The span is cut, not rounded, to whole
// minutes; under a minute there is nothing to say and the text is empty.
//
// Thread-safety: callable from any thread; the formatter is made once per thread.

#include <cstdint>
#include <string>

namespace pelk::design {

std::string shortSpanText(int64_t seconds);

}  // namespace pelk::design
