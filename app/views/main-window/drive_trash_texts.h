// The texts of a drive's trash page: the header's line, the empty state's title, the count beside
// how long the drive keeps things, a deleted item's detail line, the time it has left and the help
// of its Restore key.
//
// Thread-safety: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/spine/daemon/file_records.h"

namespace pelk::app::views {

// The trash's summary when there is one, else "Deleted from Studio. Restore puts it back where it
// was."
std::string trashHeaderLine(std::string_view summary, std::string_view driveName);
// "Nothing in Studio’s Trash".
std::string trashEmptyTitle(std::string_view driveName);
// The rows listed in decimal, "+" after them when the drive holds more: "500+".
std::string trashCountText(size_t rows, bool more);
// The folder, size and time since deletion against `now_ms`, then " · deleted by " and the name
// of who deleted it, without the moment a computer's label carries after a comma ("vm" of "vm,
// 2026-12-31 19.26.37"); "someone" when the drive does not say: no name, a blank one, a bare
// moment, or "unknown", which the drive writes when the deletion came without a name.
std::string trashDeletedLine(const Retained& row, int64_t now_ms);
// Of the seconds an item has left before the drive lets it go: "Leaving now" once none are
// left, "under a minute left", else the span rounded up to a whole minute ("2 min left" for 61
// seconds, "1 day, 3 hr left").
std::string trashTimeLeftText(double secondsLeft);
// Whether the item is due to leave: its time left is drawn as a warning.
bool trashLeaving(double secondsLeft);
// "Restoring clip.mov…" while its restore runs, else "Put clip.mov back where it was".
std::string trashRestoreKeyHelp(std::string_view path, bool restoring);

}  // namespace pelk::app::views
