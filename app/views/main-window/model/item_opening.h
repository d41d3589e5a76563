// What opening an item does in the main window, and the inspector toggles of the view bar and of
// the player: each writes the window's navigation through its binding and then, where it opens
// something, calls the window's action, so the action sees the window as it now stands.
//
// Thread-safety: GUI thread, like the bindings and actions they call.
#pragma once

#include <optional>

#include "app/views/values/mw_actions.h"
#include "app/models/items/mw_item.h"
#include "app/models/items/mw_page.h"
#include "app/views/main-window/model/window_navigation.h"

namespace pelk::app::views {

// In the order they are decided: a file another device is still uploading shows its details; any
// folder is gone into; a clip plays in the player; any other file is opened.
enum class ItemOpening { details, folder, cinema, file };
ItemOpening openingOf(const MWItem& item);

// Details: showDetails. Folder: no selection, then openFolder. Clip: selected, then the player.
// Other: selected, then openFile.
void openItem(const MWItem& item, const NavigationBinding& nav, const MWActions& act);
// Selects the item and shows the inspector; never opens anything.
void showDetails(const MWItem& item, const NavigationBinding& nav);
// What the inspector shows when it is asked for with nothing selected: the page's lead picture
// (newest clip, else newest still), else its newest item that is not a folder, else nothing.
std::optional<MWItem> inspectorDefault(const MWPage& page);
// The view bar's toggle: flips the inspector; shown with nothing selected, it selects the default.
void toggleInspector(const MWPage& page, const NavigationBinding& nav);
// The player's toggle: flips the inspector and selects the player's item.
void toggleCinemaInspector(const MWItem& item, const NavigationBinding& nav);
void setCinema(bool on, const NavigationBinding& nav);

}  // namespace pelk::app::views
