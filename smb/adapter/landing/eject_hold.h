// Holding a CLOSE that came while the person ejects the drive's volume. The application leaves a
// mark (".ejecting") beside the scratch copies while it asks for the unmount; a save closed under
// a fresh mark may have been cut off mid-write, so it is held until the eject's outcome is known:
// when a tree connection of the share ends within 2 s (on the link's clock), the volume went and
// the save is not landed (its bytes are parked in recovery/, the drive keeps its last version);
// otherwise it is made safe and landed as usual.
//
// Thread-safety: any threads. Each hold is one task on the runtime and owns its copy and mark; it
// takes the copy's commit lock only around making the save safe.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <asio/awaitable.hpp>

#include "platform/clock.h"
#include "smb/adapter/landing/share_parts.h"
#include "smb/adapter/opens/open_mark.h"
#include "smb/adapter/scratch/scratch.h"
#include "smb/server/runtime/watch.h"

namespace pelk::smb::adapter {

// How long a hold waits for the share's connection to go.
inline constexpr std::chrono::seconds kEjectHold{2};

// The hold: `subscription` is the link's tree-gone counter as the CLOSE subscribed to it.
asio::awaitable<void> hold_for_eject(SaveParts parts, std::unique_ptr<Scratch> scratch,
                                     WatchReceiver<uint64_t> subscription, std::optional<OpenMark> mark);
// Spawns the hold detached on the parts' runtime.
void spawn_eject_hold(const SaveParts& parts, std::unique_ptr<Scratch> scratch, WatchReceiver<uint64_t> subscription,
                      std::optional<OpenMark> mark);

// What a CLOSE asks first: when the copy came under a fresh eject mark (Scratch::under_eject_mark,
// which removes a stale one), says so, subscribes to the tree-gone counter, takes the copy and the
// mark out of the caller's hands into a hold and answers true; otherwise leaves both and answers
// false.
bool hold_close_under_eject_mark(const SaveParts& parts, std::unique_ptr<Scratch>& scratch,
                                 std::optional<OpenMark>& mark, const WallMillis& now = platform::wall_millis);

}  // namespace pelk::smb::adapter
