// The trust file a daemon built to trust this test program reads: that daemon as the daemon, this
// program as the application, each with the SHA-256 of its executable. Other programs' lines stay
// (testing/trust_lines.h says why).
#pragma once

#include <string>

#include "testing/trust_lines.h"

namespace pelk::app::account::testing {

// False when the file could not be put in place.
inline bool writeTrustFile(const std::string& daemonPath, const std::string& trustFile) {
  using pelk::testing::realPath;
  const std::string daemon = realPath(daemonPath);
  const std::string self = realPath("/proc/self/exe");
  // This daemon's and this program's lines are written anew: a rebuild changes their digests.
  const auto others = [&](const std::string& line) {
    return !line.ends_with(" " + daemon) && !line.ends_with(" " + self);
  };
  return pelk::testing::putTrustLines(
      trustFile, others,
      {pelk::testing::trustLine("pelkos-daemon", daemon), pelk::testing::trustLine("com.omberlux.pelkos", self)});
}

}  // namespace pelk::app::account::testing
