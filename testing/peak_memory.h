// The peak of this process's resident memory (VmHWM), and setting that peak back to what is
// resident now, so a test can see how much one call made resident at its height.
//
// Thread-safety: reads and writes files of /proc/self only; the peak is the whole process's.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace pelk::testing {

struct PeakMemory {
  // Sets the peak back to the memory resident now.
  static void reset() { std::ofstream("/proc/self/clear_refs") << "5"; }
  // The peak in bytes; 0 when the system does not say.
  static uint64_t bytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
  }
};

}  // namespace pelk::testing
