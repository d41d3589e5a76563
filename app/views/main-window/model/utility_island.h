// The rail's lower island: the menus of its Team and Settings places and of the account button,
// each jumping straight to a page of that place.
//
// Thread-safety: pure functions; the entries run on the GUI thread.
#pragma once

#include <functional>
#include <vector>

#include "app/services/settings/model/window_ask.h"
#include "app/views/values/menu_entry.h"

namespace pelk::app::views::UtilityIsland {

using Show = std::function<void(const WindowAsk&)>;

// "People"; for those who run the team also "Team settings", -invite and "Invite people…".
std::vector<MenuEntry> teamEntries(bool runsTheTeam, Show show, std::function<void()> invite);

// One entry per settings section, in the sections' order.
std::vector<MenuEntry> settingsEntries(Show show);

// "Account and devices".
std::vector<MenuEntry> accountEntries(Show show);

}  // namespace pelk::app::views::UtilityIsland
