// The landings registry of a drive's link, as saves enter and leave it: a save handed over for
// landing is appended to its file's list (the newest is the file's current landing, for reads and
// lookups) and shown on the activity board as finishing; when its landing ends it leaves the list
// again and gives up the content time a client set meanwhile.
//
// Thread-safety: any threads. The Stager lock is taken alone, then the registry lock alone, then
// the board's; deregistering takes the landing's content-time lock under the registry lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "smb/adapter/landing/share_parts.h"
#include "smb/adapter/link/daemon.h"
#include "smb/adapter/link/landing.h"
#include "smb/adapter/scratch/scratch.h"

namespace pelk::smb::adapter {

// Marks the copy's staging session closing, builds its Landing (size from the copy's metadata, 0
// when it cannot be read), appends it to the registry under the copy's file id and, with a board,
// adds the row "finishing".
std::shared_ptr<Landing> register_landing(const SaveParts& parts, const Scratch& scratch);

// The landing of the same file registered next after this one, if any: the save that waits for it.
std::shared_ptr<Landing> next_landing(Daemon& link, uint64_t file_id, const std::shared_ptr<Landing>& landing);
// Removes this very landing (not an equal one) from its file's list, dropping the list once it is
// empty, and takes the landing's pending content time.
std::optional<uint64_t> deregister_landing(Daemon& link, uint64_t file_id, const std::shared_ptr<Landing>& landing);

}  // namespace pelk::smb::adapter
