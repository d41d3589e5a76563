// What the tray's row of a file open elsewhere reads beside the line: the name its avatar is made
// from, the detail under its title and the hint offered on hover.
//
// Thread-safety: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/spine/daemon/presence_records.h"

namespace pelk::app::views {

// The person, or the device when the daemon gave no person (possibly the empty text).
std::string avatarName(const OpenElsewhere& row);

// A stale row's line alone; a live row's line, " · Since " and the day of `since` against now
// (a time of day today, "Yesterday", else the month and day).
std::string openRowDetail(const OpenElsewhere& row, int64_t now_ms);

// "Ask " and the holder, only for a live row of someone else whose holder has a usable name.
std::optional<std::string> askText(const OpenElsewhere& row);

}  // namespace pelk::app::views
