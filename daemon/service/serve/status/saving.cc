/*
 * Copies each serving drive's saves into one list while holding that drive's lock, then encodes
 * the list once the last lock is released, so the count written first matches the pairs that
 * follow it.
 */
#include "daemon/service/serve/status/saving.h"

#include <mutex>
#include <vector>

#include "daemon/service/serve/wire/put.h"

namespace pelk::service::status {

wire::OpResult saving(Fleet& fleet, std::chrono::steady_clock::time_point now) {
  std::vector<opens::FileHold> saves;
  for (size_t i = 0; i < fleet.size(); ++i) {
    auto drive = fleet.slot(i)->serving();
    if (!drive.ok()) continue;
    std::lock_guard hold((*drive)->opens.lock);
    std::vector<opens::FileHold> here = (*drive)->opens.value.saving(now);
    saves.insert(saves.end(), here.begin(), here.end());
  }
  wire::Bytes out;
  wire::put_u32(out, static_cast<uint32_t>(saves.size()));
  for (const opens::FileHold& save : saves) {
    wire::put_u64(out, save.file);
    wire::put_u64(out, save.hold.since);
  }
  return out;
}

}  // namespace pelk::service::status
