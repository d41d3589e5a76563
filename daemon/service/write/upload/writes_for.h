// Where a drive's upload round writes: under the live client's own prefix (manifests then go
// straight to the store), or, for a drive of storage layout 2, into this Mac's workspace with the
// versions published through the authority. Nothing at all while the drive's layout cannot be
// read or recorded, or the lease in hand contradicts it.
//
// Thread-safety: runs on the drive's upload-worker thread with its own index connection; the
// layout slot guards itself.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "daemon/core/index/index.h"
#include "daemon/remote/s3/r2.h"
#include "daemon/service/serve/fleet/drive.h"

namespace pelk::service::upload {

struct PlainWrites {};
struct WorkspaceWrites {
  std::string drive_prefix;                        // the current lease's own key prefix
  std::shared_ptr<const s3::R2> workspace_client;  // none: this Mac cannot write here
};
using Writes = std::variant<PlainWrites, WorkspaceWrites>;

// The drive's writes this round, or none; the reasons for none are logged through `once_slot`.
// `pinned` is the drive's pinned layout as read from `index` (its result, failure included).
using PinnedLayout = index::IndexResult<std::optional<int64_t>>;
std::optional<Writes> writes_for(Daemon& drive, index::Index& index, std::string& once_slot, const PinnedLayout& pinned);
// The same, reading the pinned layout first.
std::optional<Writes> writes_for(Daemon& drive, index::Index& index, std::string& once_slot);

}  // namespace pelk::service::upload
