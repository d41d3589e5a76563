// The bench commit delay: how long every commit waits before it reaches the daemon, so a bench
// can hold saves in flight and watch what the share does meanwhile. Start-up sets it at most once,
// in bench mode only; under the launch service it is never set and commits go out at once.
//
// Thread-safety: any threads; the cell is set once and read without a lock.
#pragma once

#include <chrono>
#include <optional>

namespace pelk::smb::adapter {

// Sets the delay for the rest of the process; false (the delay unchanged) when it was already set.
bool set_bench_commit_delay(std::chrono::nanoseconds delay);
// The delay, when one was set.
std::optional<std::chrono::nanoseconds> bench_commit_delay();

}  // namespace pelk::smb::adapter
