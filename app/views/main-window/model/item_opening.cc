/*
 * Decides what opening an item means and writes it through the navigation binding, each edit being
 * a callback on the window's navigation. openItem changes the selection before it calls a window
 * action, so the action sees the new one; the inspector functions call no action.
 */
#include "app/views/main-window/model/item_opening.h"

#include "app/models/items/item_order.h"
#include "app/models/items/mw_kind.h"

namespace pelk::app::views {

ItemOpening openingOf(const MWItem& item) {
  // Has to come before the video test, or a clip still uploading elsewhere would go to the player.
  if (!item.isFolder && item.badge == Badge::remoteUpload) return ItemOpening::details;
  if (item.isFolder) return ItemOpening::folder;
  if (kindFromExtension(item.name, false) == MWKind::video) return ItemOpening::cinema;
  return ItemOpening::file;
}

void openItem(const MWItem& item, const NavigationBinding& nav, const MWActions& act) {
  switch (openingOf(item)) {
    case ItemOpening::details: showDetails(item, nav); return;
    case ItemOpening::folder:
      nav.change([](WindowNavigation& n) { n.selection.reset(); });
      if (act.openFolder) act.openFolder(item);
      return;
    case ItemOpening::cinema:
      // Selected in a change of its own, so the item is already selected when the player turns on.
      nav.change([&](WindowNavigation& n) { n.selection = item.id; });
      nav.change([](WindowNavigation& n) { n.cinema = true; });
      return;
    case ItemOpening::file:
      nav.change([&](WindowNavigation& n) { n.selection = item.id; });
      if (act.openFile) act.openFile(item);
      return;
  }
}

void showDetails(const MWItem& item, const NavigationBinding& nav) {
  nav.change([&](WindowNavigation& n) {
    n.selection = item.id;
    n.inspector = true;
  });
}

std::optional<MWItem> inspectorDefault(const MWPage& page) {
  if (auto picture = leadPicture(page)) return picture;
  // A copy, because the page keeps its listing order.
  std::vector<MWItem> sorted = page.items;
  sortNewestFirst(sorted);
  for (const MWItem& item : sorted) {
    if (!item.isFolder) return item;
  }
  return std::nullopt;
}

void toggleInspector(const MWPage& page, const NavigationBinding& nav) {
  nav.change([&](WindowNavigation& n) {
    n.inspector = !n.inspector;
    // Reads the flag just flipped, so a default is picked on showing and not on hiding.
    if (n.inspector && !n.selection) {
      const std::optional<MWItem> pick = inspectorDefault(page);
      n.selection = pick ? std::optional<uint64_t>(pick->id) : std::nullopt;
    }
  });
}

void toggleCinemaInspector(const MWItem& item, const NavigationBinding& nav) {
  nav.change([&](WindowNavigation& n) {
    n.inspector = !n.inspector;
    // Set on hiding as well, so the selection stays on the player's item either way.
    n.selection = item.id;
  });
}

void setCinema(bool on, const NavigationBinding& nav) {
  nav.change([on](WindowNavigation& n) { n.cinema = on; });
}

}  // namespace pelk::app::views
