// The read trace: on for the whole process when PELKOS_TRACE_READS is present (any value, empty
// included), fixed at first use; lines carry the milliseconds since then.
//
// Thread-safety: any thread.
#pragma once

#include <string_view>

namespace pelk::opening {

bool trace_on();
// Writes "pelkos-trace {ms:.1} {line}" when the trace is on.
void trace_line(std::string_view line);

}  // namespace pelk::opening
