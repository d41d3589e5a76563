/*
 * Turns the two optional settings into start-up log lines; the bench flag is unnamed because it
 * plays no part.
 */
#include "daemon/core/sealing/fault/fault.h"

namespace pelk::fault {

std::vector<std::string> arm(bool /*bench_mode*/, const std::optional<std::string>& test_fault,
                             const std::optional<std::string>& test_fault_trace) {
  if (test_fault.has_value() || test_fault_trace.has_value()) return {kIgnoredWarning};
  return {};
}

}  // namespace pelk::fault
