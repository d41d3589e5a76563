// The one order of a folder's items: later modification first, undated items last, equal times by
// name descending (code-point order of the NFC text, so small letters before capitals). Folders
// and files take their places alike; equal keys keep their order.
//
// Thread-safety: pure; sorts the caller's vector in place.
#pragma once

#include <cstdint>
#include <vector>

#include "app/models/items/mw_item.h"

namespace pelk::app::views {

void sortNewestFirst(std::vector<MWItem>& items);
// The same order as positions in `items`, which it leaves as they are: a listing works it out off
// the GUI thread, and the page hands its items in that order without sorting them again.
std::vector<uint32_t> newestFirstOrder(const std::vector<MWItem>& items);

}  // namespace pelk::app::views
