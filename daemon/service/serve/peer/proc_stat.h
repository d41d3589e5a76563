// The start time of a process as its /proc/PID/stat text shows it: field 22, in clock ticks after
// boot. The command name in field 2 is the process's own choice (spaces, parentheses and all), so
// the fields are counted from the text's last ")".
//
// Thread-safety: a pure function.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pelk::peer {

// None when the text has no ")" or ends before field 22; a NUL ends the text.
std::optional<uint64_t> start_time_in_stat(std::string_view stat);

}  // namespace pelk::peer
