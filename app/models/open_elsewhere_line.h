// How one file open on another device reads: the holder's short name and the one line that every
// place showing the row uses (an item's state line, the mark's help, the tray row's detail).
//
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>

#include "app/spine/daemon/presence_records.h"

namespace pelk::app::views {

// "you" for the person's own row; otherwise the first word of the person's name, taken before an
// at sign when there is one; none when no word is left.
std::optional<std::string> holder(const OpenElsewhere& row);

// "Open" or "Last open", " by " the holder, " on " the device (" on another device" when neither is
// known), and ", now offline" for a stale row.
std::string line(const OpenElsewhere& row);

// The row's identity in lists: drive, file id, device, person and since (seconds, as a decimal
// floating-point number), joined with "/".
std::string rowIdentity(const OpenElsewhere& row);

}  // namespace pelk::app::views
