// The pause between two attempts of a request that failed transiently. It is a real sleep unless a
// test hands the thread a pause of its own, so that the pauses asked for can be checked without
// spending them, on any machine.
//
// Thread-safety: the setting is per thread.
#pragma once

#include <chrono>
#include <functional>

namespace pelk::s3 {

using RetryPause = std::function<void(std::chrono::seconds)>;

// An empty pause puts the real sleep back.
void set_retry_pause(RetryPause pause);

}  // namespace pelk::s3
