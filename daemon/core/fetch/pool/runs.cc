#include "daemon/core/fetch/pool/runs.h"

#include <algorithm>

namespace pelk::pool {

std::vector<Queued> take_run(std::deque<Queued>& queue, uint64_t divisor, uint64_t limit) {
  std::vector<Queued> run;
  if (queue.empty()) return run;
  uint64_t queued = 0;
  for (const Queued& q : queue) queued += q.row.len;
  const uint64_t fair = queued / std::max<uint64_t>(divisor, 1);
  uint64_t cap = std::min({fair, limit, kRunCap});
  if (queue.front().opening) cap = 0;
  run.push_back(std::move(queue.front()));
  queue.pop_front();
  if (run.front().retried) return run;
  uint64_t bytes = run.front().row.len;
  while (!queue.empty()) {
    const Queued& p = queue.front();
    const Queued& last = run.back();
    if (p.retried || p.opening != run.front().opening || p.row.file_id != last.row.file_id ||
        p.row.idx != last.row.idx + 1)
      break;
    bytes += p.row.len;
    if (bytes > cap) break;
    run.push_back(std::move(queue.front()));
    queue.pop_front();
  }
  return run;
}

WorkerLimits worker_limits(uint64_t ahead) {
  WorkerLimits l;
  l.warm_slots = std::min<uint64_t>(ahead, 4);
  l.pin_slots_busy = std::max<uint64_t>(ahead / 2, 1);
  const uint64_t quarter = std::max<uint64_t>(ahead / 4, 1);
  l.pin_slots_idle = std::max<uint64_t>(l.pin_slots_busy, ahead > quarter ? ahead - quarter : 0);
  return l;
}

size_t pin_batch(const std::vector<BlockRow>& rows, size_t n) {
  if (n == 0) return 0;
  constexpr uint64_t kBatch = 536'870'912;
  uint64_t sum = 0;
  size_t count = 0;
  for (const BlockRow& r : rows) {
    sum += r.len;
    if (sum > kBatch) break;
    ++count;
  }
  return std::clamp<size_t>(count, 1, n);
}

}  // namespace pelk::pool
