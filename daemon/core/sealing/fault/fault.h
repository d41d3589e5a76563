// The start-up switch for test fault points. This build carries none that the daemon's environment
// can arm, so the switch only warns that the variables are set and changes nothing.
//
// Thread-safety: a pure function.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelk::fault {

inline constexpr const char* kIgnoredWarning =
    "PELKOS_TEST_FAULT is set and IGNORED: fault points are compiled out of release builds";

// Called once at start-up with whether the daemon runs in bench mode and the values of
// PELKOS_TEST_FAULT and PELKOS_TEST_FAULT_TRACE (absent when unset or not text). Answers the lines
// for the daemon's log: the single warning when either variable is present, otherwise none.
std::vector<std::string> arm(bool bench_mode, const std::optional<std::string>& test_fault,
                             const std::optional<std::string>& test_fault_trace);

}  // namespace pelk::fault
