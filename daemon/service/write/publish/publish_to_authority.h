// Publication for a drive of storage layout 2: one pass of its owed files through the authority,
// then what the pass found said (versions published, files too large, parked, refused and lost
// ops), the drive's deferral record kept, and packs the authority reported missing followed to
// where compaction moved them. Repeated problems are said at most once per 300 s until a clean pass.
//
// Thread-safety: runs on the drive's upload-worker thread with its own index connection; the
// drive's deferral record is taken under its own lock.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "daemon/core/index/index.h"
#include "daemon/remote/s3/r2.h"
#include "daemon/service/drives/credentials/handover.h"
#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/write/publish/authority_state.h"

namespace pelk::service::publish {

struct AuthorityCall {
  std::optional<std::string> gateway;  // the gateway address; none: nothing is published
  Handover* handover = nullptr;        // the sign-in session the gateway calls sign with
  std::shared_ptr<const s3::R2> workspace_client;
  std::string drive_prefix;  // the current lease's own key prefix for this drive
  std::function<Instant()> now;
  // Where the index stood before the pass, when the caller has just read it; none: read here.
  std::optional<index::ChangeStamp> stamp;
};

// The deferral's text when a send was deferred, else nothing.
std::optional<std::string> publish_to_authority(Daemon& drive, index::Index& index, const AuthorityCall& call,
                                                AuthorityState& state);

}  // namespace pelk::service::publish
