// Handing a save to a landing: the save is already safe on this Mac (its scratch copy flushed and
// its intent written beside it), and from here a task on the runtime commits it to the drive in
// the background, trying again until the drive holds it, it is kept aside for the person, or a
// newer state of the file makes it moot.
//
// Thread-safety: any threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "smb/adapter/landing/share_parts.h"
#include "smb/adapter/link/landing.h"
#include "smb/adapter/opens/open_mark.h"
#include "smb/adapter/scratch/scratch.h"

namespace pelk::smb::adapter {

// Registers the landing of the copy's save (registry entry, board row "finishing") and spawns its
// task detached on the parts' runtime. Takes the copy and the file's open mark; both end with the
// task.
std::shared_ptr<Landing> start_landing(const SaveParts& parts, std::unique_ptr<Scratch> scratch,
                                       std::optional<OpenMark> mark);

// Spawns the task of a landing already registered, detached on a strand of the parts' runtime: the
// task races its wake-up against a timer, and the two halves of such a race cancel each other, so
// they must not run on two of the runtime's threads at once.
void spawn_landing_task(const SaveParts& parts, std::unique_ptr<Scratch> scratch, std::optional<OpenMark> mark,
                        std::shared_ptr<Landing> landing);

}  // namespace pelk::smb::adapter
