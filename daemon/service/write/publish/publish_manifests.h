// Publication for a drive that does not publish through the authority: the file manifests owed
// are written straight to the object store under the live client's prefix, and a failure is said
// at most once per 300 s with how many manifests are behind.
//
// Thread-safety: runs on the drive's upload-worker thread with its own index connection.
#pragma once

#include "daemon/core/index/index.h"
#include "daemon/remote/s3/r2.h"
#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/write/publish/authority_state.h"

namespace pelk::service::publish {

inline constexpr uint32_t kManifestsPerPass = 512;

void publish_manifests(Daemon& drive, index::Index& index, const s3::R2& client, Said& said, Instant now);

}  // namespace pelk::service::publish
