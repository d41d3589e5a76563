// The landing task: commits one save that is already safe on this Mac until it lands, is kept
// aside for the person, or is made moot. A failure waits 1, 2, 4, 8, 16, 32 s, then 60 s each time
// (on the link's clock), cut short by the landing's wake-up; the board shows it waiting, full or
// unsure meanwhile. A commit whose answer was lost is recorded as unsettled beside the copy and
// asked again at the version it started from, with the daemon told not to keep a conflict copy,
// so it cannot land twice; when that is refused and the drive still has the file, it is asked once
// more as an ordinary save (the daemon answers it as landed when it already holds these bytes).
// A drive that no longer has the file gets the save kept aside with a kept row on the board.
//
// At its end the task leaves the registry, drops the board row, applies the content time a client
// set meanwhile, tells the outcome channel, and lets go of the copy (its own end rules) and of the
// file's open mark. A save that landed while the next save of the file waits for it hands its copy,
// intent still beside it, to that save's landing instead (Landing::hold_earlier). A task that goes without reaching its end (its runtime went) still tells the
// channel that it ended without a version.
//
// Thread-safety: one task per landing, on the runtime; it owns the copy and the mark.
#pragma once

#include <memory>
#include <optional>

#include <asio/awaitable.hpp>

#include "smb/adapter/landing/share_parts.h"
#include "smb/adapter/link/landing.h"
#include "smb/adapter/opens/open_mark.h"
#include "smb/adapter/scratch/scratch.h"

namespace pelk::smb::adapter {

// The first wait after a failure, and the longest.
inline constexpr std::chrono::seconds kFirstRetry{1};
inline constexpr std::chrono::seconds kLongestRetry{60};

// The landing loop of a registered landing (register_landing), for its copy, made safe already.
asio::awaitable<void> landing_task(SaveParts parts, std::unique_ptr<Scratch> scratch, std::optional<OpenMark> mark,
                                   std::shared_ptr<Landing> landing);

}  // namespace pelk::smb::adapter
