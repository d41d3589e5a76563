// The panel of the drive the window has open: what its Trash row says.
//
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>

namespace pelk::app::views::DriveMenu {

// The count beside Trash, in decimal digits; none below 1.
std::optional<std::string> trashCountText(long long trashCount);

// "Trash, <n> items" ("1 item") when a count shows, else "Trash".
std::string trashLabel(long long trashCount);

}  // namespace pelk::app::views::DriveMenu
