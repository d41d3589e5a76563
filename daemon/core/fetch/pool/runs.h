// Cutting runs: the stretch of queued neighbouring blocks one fetch worker reads with one ranged
// GET, the worker's limits on concurrent non-demand runs, and the size of one batch of pins.
//
// Thread-safety: plain functions; take_run runs under the pool's shared mutex.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "daemon/core/fetch/pool/shared.h"

namespace pelk::pool {

inline constexpr uint64_t kRunCap = 4'194'304;

// Takes a run (at least one request) from the front of a non-empty queue: consecutive blocks of
// one file, at most min(queued bytes / divisor, limit, 4 MiB) unless its first block is larger;
// opening and retried requests travel alone.
std::vector<Queued> take_run(std::deque<Queued>& queue, uint64_t divisor, uint64_t limit);

struct WorkerLimits {
  uint64_t warm_slots = 1;
  uint64_t pin_slots_busy = 1;
  uint64_t pin_slots_idle = 1;
};
// The limits of a worker of a pool whose `ahead` workers may carry read-ahead, pins and warming.
WorkerLimits worker_limits(uint64_t ahead);

// How many of the leading rows to pin in one batch: at most n, at most 512 MiB, at least 1.
size_t pin_batch(const std::vector<BlockRow>& rows, size_t n);

}  // namespace pelk::pool
