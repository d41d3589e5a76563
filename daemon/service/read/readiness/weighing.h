// The weighing: whether the bytes kept offline that are still to download fit this Mac's disk,
// with the largest pins listed when they do not. Run at drive open, by the readiness worker and by
// a whole-drive operation 45 after pins moved.
#pragma once

#include <cstdint>
#include <string>

#include "daemon/core/fetch/reach/reach.h"
#include "daemon/service/serve/fleet/drive.h"
#include "platform/result.h"

namespace pelk::readiness {

inline constexpr uint64_t kShortMargin = uint64_t{1} << 30;

// Whether `to_download` does not fit in `available`. A drive that was short must fit with a margin
// of the larger of available / 50 and 1 GiB before it counts as fitting again, so that it does not
// flip between the two at every block.
bool falls_short(uint64_t available, uint64_t to_download, bool was_short);

// Weighs and stores the result in the drive's readiness record; the text of the cache's or the
// index's error. A weighing that raced with a pin change is dropped without an error.
Result<void, std::string> pins_check(service::Daemon& drive);

// Free bytes after the disk's safety margin plus automatic-cache bytes; the cache's error.
Result<uint64_t, std::string> room(service::Daemon& drive);

// Whether stopped pins are owed a retry: the store came back Online, or the room grew, since the
// readiness worker last looked. Changes nothing.
Result<bool, std::string> retry_owed(service::Daemon& drive, reach::ReachState state);

// Start over now: probe, extend, weigh and warm at the next round, and read back at once.
void refresh(service::Daemon& drive);

}  // namespace pelk::readiness
