// Small builders of listed items for the main window's tables.
#pragma once

#include <optional>
#include <string>

#include "app/models/items/mw_item.h"

namespace pelk::app::views::testing {

// Fields not named here keep the defaults of MWItem; without `modified` the item is undated.
inline MWItem fileItem(uint64_t id, std::string name, Badge badge = Badge::onlineOnly, uint64_t size = 0,
                       std::optional<int64_t> modified = std::nullopt) {
  MWItem i;
  i.id = id;
  i.name = std::move(name);
  i.badge = badge;
  i.size = size;
  i.modified = modified;
  return i;
}

// Built as an online-only file of 0 bytes and then marked as a folder whose residency is unknown,
// so that badge is not a statement about its contents.
inline MWItem folderItem(uint64_t id, std::string name, std::optional<int64_t> modified = std::nullopt) {
  MWItem i = fileItem(id, std::move(name), Badge::onlineOnly, 0, modified);
  i.isFolder = true;
  i.residencyUnknown = true;
  return i;
}

}  // namespace pelk::app::views::testing
