// A drive id of this test run's own (its process and the time in its last ten characters), so the
// mount point the mounting route fixes for it under the mount root is made and removed by this
// test alone, whatever else runs beside it.
// Thread-safety: a pure function.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <string>

namespace pelk::mounting::testing {

inline std::string ownDriveId() {
  static const char* alphabet = "0123456789abcdefghjkmnpqrstvwxyz";
  std::string id = "01hzx3q9k7abcdef";
  for (uint64_t n = uint64_t(::getpid()) * 7919 + uint64_t(::time(nullptr)), i = 0; i < 10; ++i, n /= 32)
    id += alphabet[n % 32];
  return id;
}

}  // namespace pelk::mounting::testing
