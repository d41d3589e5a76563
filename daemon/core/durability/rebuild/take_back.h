// Taking back this Mac's block files into a rebuilt index: blocks it knows are marked resident and,
// when no shipped payload holds them, owed to the upload worker again; blocks it does not know are
// moved into the quarantine folder, never deleted (housekeeping would delete them where they are).
//
// Thread-safety: runs on the thread that opens the drive, before it is served.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "daemon/core/durability/rebuild/rebuild_error.h"
#include "daemon/core/durability/rebuild/rebuilt.h"
#include "daemon/core/durability/rebuild/spill.h"
#include "daemon/core/index/index.h"
#include "daemon/core/sealing/cipher/derive.h"

namespace pelk::rebuild {

// Makes the quarantine folder for the first block that needs one; answers its path.
using MakeQuarantine = std::function<RebuildResult<std::string>()>;

// Walks the block files of this Mac's store in `root`. Unknown blocks go into `set_aside`, made by
// `make_quarantine` when there is none yet, and are counted there. A block folder that cannot be
// listed is Io: blocks it holds would be left unclaimed where housekeeping deletes them.
RebuildResult<TakenBack> take_back(index::Index& ix, const std::string& root, const Key& drive_key,
                                   std::optional<SetAside>& set_aside, const MakeQuarantine& make_quarantine);

}  // namespace pelk::rebuild
