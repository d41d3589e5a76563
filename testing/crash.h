// Crash testing: run a body in a forked child, optionally armed to die at a named fault point, and
// tell the parent how it ended. The parent then inspects what the child left on disk.
//
// The child runs only the body and then _exits, so it must not rely on threads the parent had.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/fault_point.h"

namespace pelk::testing {

struct ChildEnd {
  bool exited = false;   // ended by _exit/exit
  int status = 0;        // exit status when exited
  int signal = 0;        // the signal that ended it otherwise
  bool timed_out = false;

  bool completed() const { return exited && status == 0; }
  // Ended at the armed fault point (either action).
  bool crashed_at_fault() const { return (exited && status == fault::kExitStatus) || signal == 9; }
  std::string describe() const;
};

struct FaultArm {
  std::string point;
  uint64_t hit = 1;
  fault::Action action = fault::Action::kill;
};

// Forks; the child arms `arm` (when given), runs body and exits 0 (1 when body throws). The
// parent waits up to timeout_ms and kills a child that has not ended.
ChildEnd run_child(const std::function<void()>& body, std::optional<FaultArm> arm = std::nullopt,
                   int timeout_ms = 30000);

// Runs body in a child that only counts fault points, and answers how often each was reached.
std::map<std::string, uint64_t> count_fault_points(const std::function<void()>& body);

}  // namespace pelk::testing
