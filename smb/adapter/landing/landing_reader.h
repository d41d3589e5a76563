// Reads of a file whose save is still landing come from the save's scratch copy on this Mac, not
// from the drive, which does not have those bytes yet (and may not be reachable at all).
//
// Thread-safety: any threads; the cell it answers is the handle's to share.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/files.h"
#include "smb/adapter/link/daemon.h"
#include "smb/adapter/link/item.h"
#include "smb/server/runtime/set_once.h"

namespace pelk::smb::adapter {

// A one-time cell filled with the current landing's scratch copy of the item opened read-only,
// said in a line with the time since the open began (`open_began`, on the link's clock); empty
// when the item has no landing or its copy cannot be opened.
std::unique_ptr<SetOnce<platform::Fd>> landing_reader(Daemon& link, const Item& item, int64_t open_began);

}  // namespace pelk::smb::adapter
