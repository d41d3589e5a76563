/*
 * Walks the fleet and writes one row for each upload listed on a drive that is serving. Rows
 * gather in their own buffer because the count goes ahead of them and is known only at the end. A
 * drive that is not serving is passed over, but an index that is not open or fails to answer makes
 * the whole reply an error, dropping rows already gathered.
 */
#include "daemon/service/workers/uploads/uploads_elsewhere.h"

#include <mutex>
#include <string>
#include <vector>

#include "daemon/core/index/index.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::service::uploads {

wire::OpResult uploads_elsewhere(Fleet& fleet, int64_t now_ms) {
  wire::Bytes rows;
  uint32_t count = 0;
  for (size_t i = 0; i < fleet.size(); ++i) {
    Slot* slot = fleet.slot(i);
    auto serving = slot->serving();
    if (!serving.ok()) continue;
    Daemon& drive = **serving;
    const std::string name = slot->name();
    // Held for this drive's turn only, so no two index locks are held together here; the index
    // pointer is tested under it.
    std::lock_guard<std::mutex> hold(*drive.index_lock);
    if (!drive.index) return Err(wire::OpError(wire::Sentence{drive.label + ": this drive's index is not open"}));
    auto listed = drive.index->remote_uploads();
    if (!listed.ok()) {
      return Err(wire::OpError(wire::Sentence{listed.error().display(), ops::FailureClass::of_index(listed.error())}));
    }
    for (const index::uploads::RemoteUpload& u : *listed) {
      auto path = drive.index->path_of(u.id);
      if (!path.ok()) {
        return Err(wire::OpError(wire::Sentence{path.error().display(), ops::FailureClass::of_index(path.error())}));
      }
      uint8_t state = 0;
      uint64_t for_ms = 0;
      // Any state other than Stalled goes out as 0 with a duration of 0.
      const index::uploads::UploadState judged = u.state(now_ms);
      if (const auto* stalled = std::get_if<index::uploads::Stalled>(&judged)) {
        state = stalled->silent ? 2 : 1;
        for_ms = static_cast<uint64_t>(stalled->for_ms);
      }
      wire::put_text(rows, name);
      wire::put_u64(rows, static_cast<uint64_t>(u.id));
      wire::put_u64(rows, static_cast<uint64_t>(u.size));
      wire::put_u64(rows, static_cast<uint64_t>(u.sent));
      wire::put_u8(rows, state);
      wire::put_u64(rows, for_ms);
      wire::put_text(rows, u.device_name.value_or(""));
      wire::put_text(rows, path->value_or(u.name));
      wire::put_text(rows, u.line(now_ms));
      ++count;
    }
  }
  wire::Bytes out;
  wire::put_u32(out, count);
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

}  // namespace pelk::service::uploads
