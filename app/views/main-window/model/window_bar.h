// The window bar's words and menus: how the workspace pill names itself to assistive tools, and
// the one-entry menu of a crumb.
//
// Thread-safety: plain values and pure functions; a menu's `run` is called on the GUI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/views/values/menu_entry.h"

namespace pelk::app::views {

// The workspace signed in to, as the pill reads it.
struct PillWorkspace {
  std::string name;
  std::string role;  // as the account gives it, any case
  bool operator==(const PillWorkspace&) const = default;
};

// "Workspace: Atlas, Admin" (the role's title), or "Workspace: none" when no workspace is known.
std::string pillAccessibleName(const std::optional<PillWorkspace>& workspace);

// "Open <title>" with the folder symbol, doing what pressing the crumb does.
std::vector<MenuEntry> crumbMenuEntries(const std::string& title, std::function<void()> go);

}  // namespace pelk::app::views
