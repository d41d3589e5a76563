// The order a column lists a folder's items in: folders before files, then names in the way people
// sort file names in the current locale (case and accents secondary, runs of digits by value, so
// "File 2" comes before "File 10"). Equal names keep their listing order. The keyboard walks the
// same order as the rows are drawn.
//
// Thread-safety: pure; each call makes its own collator.
#pragma once

#include <string>
#include <vector>

#include "app/models/items/mw_item.h"

namespace pelk::app::views {

// `locale` is an ICU locale name; empty means the process's default locale.
std::vector<MWItem> displayOrder(std::vector<MWItem> items, const std::string& locale = {});

}  // namespace pelk::app::views
