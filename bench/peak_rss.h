// The peak resident size of the benchmark's process, as the figures the benchmarks print.
#pragma once

#include <sys/resource.h>

namespace pelk::bench {

// ru_maxrss, in MiB.
inline double peak_rss_mib() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

}  // namespace pelk::bench
