// How the mixed mosaic sorts a folder page's items: its subfolders, its clips and stills, and every
// other file, each group in page order, with the titles of the two last groups, and the row height
// both of its justified sections aim for.
//
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/models/items/mw_item.h"

namespace pelk::app::views {

struct MixedSections {
  // Indexes into the items, in their order.
  std::vector<size_t> folders;
  std::vector<size_t> pictures;
  std::vector<size_t> files;
  // "Clips" when every picture is a clip, "Stills" when every one is a still, else "Media".
  std::string picturesTitle;
  // "Documents" when every file is a document, spreadsheet or timeline, else "Files".
  std::string filesTitle;
};

MixedSections mixedSections(const std::vector<MWItem>& items);

// The settled column width when there is one, else the live one, as the justified mosaic derives
// its target from it; never the picture section's own width.
double mixedTarget(std::optional<double> restWidth, double width);

// How many columns of at least `minimum`, `spacing` apart, fit in `width`; one at the least.
int adaptiveColumns(double width, double minimum, double spacing);

}  // namespace pelk::app::views
