// The clock an install in steps measures each step's time budget on. It is the monotonic clock
// unless a test hands the thread one of its own, so that when a step ends on time does not depend
// on how fast the machine runs.
//
// Thread-safety: the setting is per thread.
#pragma once

#include <chrono>

#include "platform/clock.h"

namespace pelk::index {

// An empty clock puts the monotonic clock back.
void set_step_clock(platform::NanosClock clock);
// A reading of this thread's step clock.
std::chrono::steady_clock::time_point step_now();

}  // namespace pelk::index
