// A file another Mac is still uploading cannot be read or opened here: none of its bytes are in
// the store yet. The refusal carries the upload's own wording (how far it got, when it was last
// heard from). The bench control PELKOS_NO_UPLOAD_REFUSAL turns the refusal off.
//
// Thread-safety: `refuse` runs on the connection its caller holds the lock of; `refuse_on` takes
// the drive's query connection's lock itself.
#pragma once

#include <cstdint>
#include <optional>

#include "daemon/core/index/index.h"
#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/serve/wire/reply.h"

namespace pelk::service::uploads {

inline constexpr uint8_t kUploadingElsewhere = 0xF6;

// The refusal (0xF6, app-compat) when another Mac's upload of the item is recorded; none when
// there is none; the index's error when the question fails.
index::IndexResult<std::optional<wire::Refusal>> refuse(index::Index& index, int64_t id);
// The same, asked on the drive's query connection.
Result<std::optional<wire::Refusal>, wire::OpError> refuse_on(Daemon& drive, int64_t id);

}  // namespace pelk::service::uploads
