// The kind of a failure that a caller reports about a drive's backend: no answer, a refused
// credential, or an answer that was wrong in itself (recorded, but it moves no reachability state).
#pragma once

#include <cstdint>

namespace pelk::reach {

enum class Fault : uint8_t {
  Unreachable = 0,  // transport failure, redirect, time-out, throttling, server error
  Denied = 1,       // the credential was refused
  Content = 2,      // a wrong answer
};

}  // namespace pelk::reach
