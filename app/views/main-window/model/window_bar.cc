/*
 * Builds the pill's spoken name and a crumb's menu from the arguments alone.
 */
#include "app/views/main-window/model/window_bar.h"

#include "app/design/labels/role_mark.h"

namespace pelk::app::views {

std::string pillAccessibleName(const std::optional<PillWorkspace>& workspace) {
  if (!workspace) return "Workspace: none";
  return "Workspace: " + workspace->name + ", " + design::roleTitle(workspace->role);
}

std::vector<MenuEntry> crumbMenuEntries(const std::string& title, std::function<void()> go) {
  // Whatever `go` captures must still be valid when the entry is chosen, after this returns.
  return {MenuEntry::verb("open", "Open " + title, "folder", true, std::move(go))};
}

}  // namespace pelk::app::views
