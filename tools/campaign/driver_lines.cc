#include "tools/campaign/driver_lines.h"

#include <cstdio>

namespace pelk::campaign {

void DriverLines::say(std::string_view line) {
  std::lock_guard hold(mu_);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace pelk::campaign
