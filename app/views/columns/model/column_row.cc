/*
 * Treats the page's columns and its current folder as one row: an index below page.columns.size()
 * reads that column, and the next one reads the page itself. rowIDs flattens the row to ids and
 * may add the preview, and leadingGroup then measures that list from its right end.
 */
#include "app/views/columns/model/column_row.h"

#include <algorithm>

namespace pelk::app::views {

std::vector<MWColumn> shownColumns(const MWPage& page) {
  std::vector<MWColumn> shown = page.columns;
  shown.push_back(MWColumn{page.trail.empty() ? 0 : page.trail.back().id, title(page), page.phase, page.items});
  return shown;
}

size_t shownColumnCount(const MWPage& page) { return page.columns.size() + 1; }

uint64_t shownColumnID(const MWPage& page, size_t i) {
  if (i < page.columns.size()) return page.columns[i].id;
  return page.trail.empty() ? 0 : page.trail.back().id;
}

// The reference points into the page, so it is good only until the page or that item list changes.
const std::vector<MWItem>& shownColumnItems(const MWPage& page, size_t i) {
  return i < page.columns.size() ? page.columns[i].items : page.items;
}

std::optional<MWItem> previewItem(const MWPage& page, std::optional<uint64_t> selection) {
  if (!selection) return std::nullopt;
  for (const MWItem& item : page.items)
    if (item.id == *selection && !item.isFolder) return item;
  return std::nullopt;
}

std::vector<uint64_t> rowIDs(const MWPage& page, std::optional<uint64_t> selection) {
  std::vector<uint64_t> ids;
  ids.reserve(page.columns.size() + 2);
  for (const MWColumn& column : page.columns) ids.push_back(column.id);
  ids.push_back(page.trail.empty() ? 0 : page.trail.back().id);
  if (previewItem(page, selection)) ids.push_back(kPreviewIslandID);
  return ids;
}

double islandWidth(uint64_t id, bool compact) {
  if (id == kPreviewIslandID) return kPreviewWidth;
  return compact ? kCompactColumnWidth : kColumnWidth;
}

LeadingGroup leadingGroup(const std::vector<uint64_t>& ids, bool compact, double viewport) {
  LeadingGroup group;
  if (ids.empty()) {
    // With no islands the index stays 0 but names nothing, and the spacer takes the whole
    // viewport.
    group.spacer = std::max(0.0, viewport);
    return group;
  }
  group.index = ids.size() - 1;
  // The last island is taken without a fit test, so the run can be wider than the viewport; the
  // spacer is then held at 0.
  group.width = islandWidth(ids.back(), compact);
  // Each step adds a gap and the next island to the left. For three roomy columns and a preview in
  // 1000, the width goes 320, 620, 920; 1220 would not fit, so index 1 is kept with a spacer of
  // 80.
  while (group.index > 0) {
    const double next = kIslandSpacing + islandWidth(ids[group.index - 1], compact);
    if (viewport < group.width + next) break;
    group.width += next;
    --group.index;
  }
  group.spacer = std::max(0.0, viewport - group.width);
  return group;
}

}  // namespace pelk::app::views
