// A process-wide count of block-file removals, read by status and tests.
#pragma once

#include <atomic>
#include <cstdint>

namespace pelk::cache {

inline std::atomic<uint64_t> UNLINKS{0};

}  // namespace pelk::cache
