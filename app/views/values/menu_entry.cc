/*
 * Builds menu entries and strips the dividers that would separate nothing, so a list can be put
 * together with a divider around each group even when a group turns out empty.
 */
#include "app/views/values/menu_entry.h"

namespace pelk::app::views {

MenuEntry MenuEntry::verb(std::string id, std::string title, std::optional<std::string> symbol, bool enabled,
                          std::function<void()> run) {
  MenuEntry e;
  e.id = std::move(id);
  e.title = std::move(title);
  e.symbol = std::move(symbol);
  e.enabled = enabled;
  e.run = std::move(run);
  return e;
}

MenuEntry MenuEntry::divider(std::string id) {
  MenuEntry e;
  e.id = std::move(id);
  e.kind = Kind::divider;
  return e;
}

std::vector<MenuEntry> tidy(std::vector<MenuEntry> entries) {
  std::vector<MenuEntry> kept;
  for (MenuEntry& e : entries) {
    // Of a run of dividers only the first survives, and none is kept before the first verb; the
    // loop below drops a trailing one.
    if (e.kind == MenuEntry::Kind::divider && (kept.empty() || kept.back().kind == MenuEntry::Kind::divider)) continue;
    kept.push_back(std::move(e));
  }
  while (!kept.empty() && kept.back().kind == MenuEntry::Kind::divider) kept.pop_back();
  return kept;
}

}  // namespace pelk::app::views
