// Op 29: the retention figures, with what the retention worker last recorded.
#include "daemon/core/index/index.h"
#include "daemon/service/read/trash/trash_ops.h"
#include "daemon/service/read/tree/connections.h"
#include "daemon/service/read/tree/replies.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::service::trash {

wire::OpResult trash_stats(Daemon& drive, const wire::Request&) {
  uint64_t held = 0;
  {
    // Released before the retention lock below is taken, so this handler does not hold both at
    // once.
    tree::Asked ix = tree::reads_of(drive);
    auto bytes = ix->retained_bytes();
    if (!bytes.ok()) return tree::failed(bytes.error());
    held = *bytes;
  }
  wire::Bytes out;
  wire::put_u64(out, retain::retain_window_secs());
  wire::put_u64(out, kRetentionBudget);
  wire::put_u64(out, held);
  // Held until the return, so that the time and the released count come from the same record.
  std::lock_guard<std::mutex> lock(drive.retention_last.lock);
  wire::put_u64(out, drive.retention_last.value.last_ms);
  // A constant 0 that readers must step over to reach the released count.
  wire::put_u32(out, 0);
  wire::put_u32(out, drive.retention_last.value.released);
  return out;
}

}  // namespace pelk::service::trash
