// The upload buffer's sink for one drive: stores each payload through the drive's live client
// (renewing a refused credential once), under the client's own prefix or, for a workspace drive,
// with the current lease's workspace client, and tells the drive's reach what happened.
//
// Thread-safety: called from the buffer's pack workers at once; it touches only atomics, the
// live client, the layout slot and the reach, all of which guard themselves.
#pragma once

#include <memory>

#include "daemon/core/durability/upload/upload_buffer.h"
#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/write/upload/pass_counters.h"
#include "daemon/service/write/upload/writes_for.h"

namespace pelk::service::upload {

inline constexpr const char* kNoWorkspaceCredential =
    "this Mac holds no workspace credential now (revoked, or a role that cannot write)";

// A sink for one pass; the drive, the buffer and the counters outlive it.
pelk::upload::Sink payload_sink(Daemon& drive, const Writes& writes, pelk::upload::UploadBuffer& buffer,
                                PassCounters& counters);

}  // namespace pelk::service::upload
