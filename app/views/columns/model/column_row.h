// The row of islands the column view lays out: one column per folder of the path and the current
// folder last, the preview of a selected file after them, their widths, and the run of last islands
// the view keeps at its leading edge.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "app/models/items/mw_page.h"

namespace pelk::app::views {

// The preview island's place among the row's ids: no folder id is ever all ones.
inline constexpr uint64_t kPreviewIslandID = std::numeric_limits<uint64_t>::max();
inline constexpr double kColumnWidth = 288;
inline constexpr double kCompactColumnWidth = 240;
inline constexpr double kPreviewWidth = 320;
inline constexpr double kIslandSpacing = 12;

// The page's columns followed by the current folder (the last crumb's id, 0 at the root; the page's
// title, phase and items).
std::vector<MWColumn> shownColumns(const MWPage& page);

// The same without copies: how many columns are shown, and column i's id and items (i in range).
size_t shownColumnCount(const MWPage& page);
uint64_t shownColumnID(const MWPage& page, size_t i);
const std::vector<MWItem>& shownColumnItems(const MWPage& page, size_t i);

// The current folder's first file with the selected id; folders never preview.
std::optional<MWItem> previewItem(const MWPage& page, std::optional<uint64_t> selection);

// The shown columns' ids, then the preview's when a file is previewed.
std::vector<uint64_t> rowIDs(const MWPage& page, std::optional<uint64_t> selection);
double islandWidth(uint64_t id, bool compact);

struct LeadingGroup {
  size_t index = 0;    // the leftmost island of the run kept in view
  double width = 0;    // the run's width, gaps included
  double spacer = 0;   // what the viewport has left on the run's right, never below 0
  bool operator==(const LeadingGroup&) const = default;
};
// The longest run of islands at the end of the row that fits in `viewport`; at least the last one.
LeadingGroup leadingGroup(const std::vector<uint64_t>& ids, bool compact, double viewport);

}  // namespace pelk::app::views
