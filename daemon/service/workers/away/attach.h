// Re-attaching: a drive's block stores opened again from its storage record and the volumes
// mounted now (less those set aside by a leaving notice), the new set installed in the drive's
// cache, and the change told as one outcome. The re-open runs as a bounded job, so a hung disk
// keeps the drive on the stores it had.
//
// Thread-safety: runs on the storage-watch thread, connection threads and the mover's thread; the
// drive's attach lock makes calls for one drive take turns. The watch table lock and the cache lock
// are each taken alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/stores/stores.h"
#include "daemon/core/stores/volume/mount.h"
#include "daemon/service/serve/fleet/drive.h"

namespace pelk::service::away {

enum class Outcome : uint8_t {
  Same = 0,      // attached the same way as before
  Away = 1,      // the storage disk went away
  Back = 2,      // the storage disk came back
  Changed = 3,   // another disk, another mount
  Unchanged = 4, // nothing replaced: no volume list, a failed or unfinished re-open
};

Outcome attach_again(Daemon& drive);

// The outcome of going from one store set to the next.
Outcome judged(const stores::Stores& old_set, const stores::Stores& new_set);

// The mounted volumes, or none after saying once why they could not be listed.
std::optional<std::vector<stores::volume::Mount>> mounts_now(Daemon& drive);

// A copy of the drive's store set, taken under its cache lock.
stores::Stores stores_of(Daemon& drive);

}  // namespace pelk::service::away
