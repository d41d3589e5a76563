// The two texts of trashed items that the tray's trash tab, its window content and the main
// window's trash page share: a trashed item's detail line and the caption of how long the trash
// keeps things.
//
// Thread-safety: pure functions.
#pragma once

#include <cstdint>
#include <string>

#include "app/spine/daemon/file_records.h"

namespace pelk::app::views {

// The folder that held the item (left out at the top of the drive), its size and the day it was
// deleted against `now_ms` (a time today, "Yesterday", else month and day), joined by ", ":
// "Plans, 12 MB, 3:07 PM".
std::string trashRowDetail(const Retained& item, int64_t now_ms);

// "Recently deleted" under a day; else "Kept for N days" with N the whole days (the word stays
// plural: "Kept for 1 days").
std::string keptForDaysText(uint64_t seconds);

}  // namespace pelk::app::views
