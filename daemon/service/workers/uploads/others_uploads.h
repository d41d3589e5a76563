// Other devices' uploads as the gateway's presence answer carries them: each name is opened with the
// drive key and the uploads are listed in the index as placeholders that cannot be opened, changed,
// moved or deleted until they ship; and the uploads of this machine the gateway kept out.
//
// Thread-safety: runs on the presence worker's thread, on its own index connection.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "daemon/core/index/index.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/remote/gateway/presence.h"
#include "daemon/service/workers/uploads/upload_tracks.h"

namespace pelk::service::uploads {

// `uploads` is none when the answer carried no uploads list; `dropped` counts the uploads already
// left out while the answer was read. Only with `reconcile` are the listings written to the index.
void listed(index::Index& index, const cipher::Key& key, const std::string& label,
            const std::optional<std::vector<gateway::RemoteUpload>>& uploads, uint64_t dropped, bool reconcile,
            Tracks& tracks, int64_t now_ms);

// The answer's kept-out entries: (file, reason).
void kept_out(const std::vector<std::pair<std::string, std::string>>& entries, Tracks& tracks,
              const std::string& label);

}  // namespace pelk::service::uploads
