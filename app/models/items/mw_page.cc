/*
 * Reads a page's items, trail, columns and picked view and works out what to show: title and line,
 * layout, leading clip or picture, and the crumbs of an item. The answers are computed from the
 * page at each call, and the page itself is left as it is. layout lets a picked view decide before
 * it turns to autoLayout. cinemaItem and leadPicture both search in the order newestFirstItems
 * gives, so they agree on what is newest.
 */
#include "app/models/items/mw_page.h"

#include <algorithm>

#include "app/spine/daemon/free_up_space.h"
#include "app/models/items/item_order.h"
#include "app/models/items/mw_kind.h"

namespace pelk::app::views {
namespace {

// Expects the items already in the wanted order, since the first match is returned.
std::optional<MWItem> firstOfKind(const std::vector<MWItem>& sorted, MWKind kind, bool skipRemoteUploads) {
  for (const MWItem& item : sorted) {
    if (kindOf(item) == kind && !(skipRemoteUploads && item.badge == Badge::remoteUpload)) return item;
  }
  return std::nullopt;
}

}  // namespace

std::vector<MWItem> newestFirstItems(const MWPage& page) {
  // newestFirst holds indices into items, and a different length means it does not describe them,
  // so the order is worked out here instead. With equal lengths the indices are used as they are,
  // and each must be below items.size().
  if (page.newestFirst.size() != page.items.size()) {
    std::vector<MWItem> sorted = page.items;
    sortNewestFirst(sorted);
    return sorted;
  }
  std::vector<MWItem> sorted;
  sorted.reserve(page.items.size());
  for (uint32_t i : page.newestFirst) sorted.push_back(page.items[i]);
  return sorted;
}

std::string_view rawValue(MWView view) {
  switch (view) {
    case MWView::mosaic: return "mosaic";
    case MWView::list: return "list";
    case MWView::columns: return "columns";
  }
  return "mosaic";
}

std::optional<MWView> viewFromRaw(std::string_view raw) {
  // A view added to MWView has to be listed here too, or its raw name will not be read back.
  for (MWView v : {MWView::mosaic, MWView::list, MWView::columns}) {
    if (rawValue(v) == raw) return v;
  }
  return std::nullopt;
}

bool isMedia(const MWItem& item) {
  const MWKind kind = kindOf(item);
  return kind == MWKind::video || kind == MWKind::still;
}

std::string title(const MWPage& page) {
  if (!page.trail.empty()) return page.trail.back().name;
  return page.drive ? page.drive->name : std::string();
}

std::string line(const MWPage& page) {
  if (page.items.empty()) return "Empty";
  int64_t files = 0, here = 0;
  uint64_t bytes = 0;
  for (const MWItem& item : page.items) {
    if (item.isFolder) continue;
    ++files;
    bytes += item.size;
    if (isOnDevice(item)) ++here;
  }
  // With folders alone there are no bytes to tell, so the line is just "3 folders"; one file among
  // them switches to the wording with "items".
  if (files == 0) return counted(static_cast<int64_t>(page.items.size()), "folder");
  return joinedParts({counted(static_cast<int64_t>(page.items.size()), "item"), byteCountText(bytes),
                      here > 0 ? std::to_string(here) + " on this device" : std::string("In the cloud")});
}

MWLayout autoLayout(const std::vector<MWItem>& items) {
  if (items.empty()) return MWLayout::empty;
  size_t folders = 0, files = 0, media = 0;
  for (const MWItem& item : items) {
    if (item.isFolder) {
      ++folders;
    } else {
      ++files;
      if (isMedia(item)) ++media;
    }
  }
  if (files == 0) return MWLayout::folders;
  if (folders == 0 && media == files) return MWLayout::mosaic;
  // Media must make up at least half of the files to avoid the list: 2 of 5 gives 4 < 5 and a
  // list, 3 of 6 gives 6 < 6, which is false, and so mixed. Folders beside nothing but media also
  // end as mixed.
  if (2 * media < files) return MWLayout::list;
  return MWLayout::mixed;
}

std::string_view rawValue(MWLayout layout) {
  switch (layout) {
    case MWLayout::mosaic: return "mosaic";
    case MWLayout::list: return "list";
    case MWLayout::mixed: return "mixed";
    case MWLayout::folders: return "folders";
    case MWLayout::empty: return "empty";
    case MWLayout::columns: return "columns";
  }
  return "empty";
}

MWLayout layout(const MWPage& page) {
  // Checked before the empty test, so a picked column view stays even in an empty folder, while
  // mosaic and list give way to the empty layout.
  if (page.picked == MWView::columns) return MWLayout::columns;
  if (page.items.empty()) return MWLayout::empty;
  if (page.picked == MWView::mosaic) return MWLayout::mosaic;
  if (page.picked == MWView::list) return MWLayout::list;
  return autoLayout(page.items);
}

std::optional<MWItem> cinemaItem(const MWPage& page, std::optional<uint64_t> wanted) {
  if (wanted) {
    auto at = std::find_if(page.items.begin(), page.items.end(), [&](const MWItem& i) { return i.id == *wanted; });
    // A wanted id that is gone or is no video falls back to the newest clip. The fallback skips
    // remote uploads, but a clip asked for by id is taken whatever its badge.
    if (at != page.items.end() && kindOf(*at) == MWKind::video) return *at;
  }
  return firstOfKind(newestFirstItems(page), MWKind::video, true);
}

std::optional<MWItem> leadPicture(const MWPage& page) {
  const std::vector<MWItem> sorted = newestFirstItems(page);
  if (auto clip = firstOfKind(sorted, MWKind::video, false)) return clip;
  return firstOfKind(sorted, MWKind::still, false);
}

std::vector<MWCrumb> crumbs(uint64_t itemID, const MWPage& page) {
  const auto holds = [itemID](const std::vector<MWItem>& items) {
    return std::any_of(items.begin(), items.end(), [itemID](const MWItem& i) { return i.id == itemID; });
  };
  if (holds(page.items)) return page.trail;
  for (size_t j = 0; j < page.columns.size(); ++j) {
    if (holds(page.columns[j].items)) {
      // An item in column j gets the first j crumbs: with a trail of three, column 0 gives none
      // and column 1 gives one. The min keeps the range inside a trail shorter than the columns.
      return std::vector<MWCrumb>(page.trail.begin(), page.trail.begin() + std::min(j, page.trail.size()));
    }
  }
  return page.trail;
}

}  // namespace pelk::app::views
