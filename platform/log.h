// Log lines: one whole line per write(2) to standard error, so lines of different threads never
// interleave, and warnings said once per process or once per key.
#pragma once

#include <string>
#include <string_view>

namespace pelk {

// Writes line and a line feed to standard error in one write, control characters inside the line
// escaped (escape_controls), so that one call is always one line.
void log_line(std::string_view line);

// True the first time a key is seen in this process, false after: for "said once" warnings.
bool first_time(std::string_view key);

}  // namespace pelk
