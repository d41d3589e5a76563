// The mover's wake: a flag behind a mutex with a condition variable, and the request for a full walk
// of the source. Anything that gives the mover new work nudges it; otherwise it looks every 30 s.
#pragma once

#include <chrono>

namespace pelk::service::moving {

inline constexpr std::chrono::seconds kMoverWait{30};

// Sets the wake flag and wakes the mover.
void nudge();
// Asks for a full walk at the next sweep, then nudges.
void walk_soon();
// Takes the full-walk request: true once per walk_soon.
bool take_walk_request();
// Waits until nudged or `most` has passed; clears the flag.
void wait_for_nudge(std::chrono::nanoseconds most);

}  // namespace pelk::service::moving
