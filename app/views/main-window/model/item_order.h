// The one order of a folder's items: later modification first, undated items last, equal times by
// name descending (code-point order of the NFC text, so small letters before capitals). Folders
// and files take their places alike; equal keys keep their order.
//
// Thread-safety: pure; sorts the caller's vector in place.
#pragma once

#include <vector>

#include "app/views/main-window/model/mw_item.h"

namespace pelk::app::views {

void sortNewestFirst(std::vector<MWItem>& items);

}  // namespace pelk::app::views
