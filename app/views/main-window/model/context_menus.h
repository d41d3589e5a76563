// The context menus of the main window as entry lists: a listed item's (file or folder) and the
// page header's drive menu, with the rule that offers "Keep offline" and the confirmation that
// "Make online only…" passes through. Each entry captures the item, the actions and the
// confirmation by value, so choosing it acts on the item as it was when the menu was built.
//
// Thread-safety: pure builders; the entries run on the GUI thread.
#pragma once

#include <functional>
#include <vector>

#include "app/views/values/mw_actions.h"
#include "app/models/items/mw_item.h"
#include "app/models/items/mw_page.h"
#include "app/services/settings/model/settings_confirm.h"
#include "app/views/values/menu_entry.h"

namespace pelk::app::views {

// Asks the question and runs the continuation once the person has confirmed.
using MenuConfirm = std::function<void(const SettingsConfirm&, std::function<void()>)>;
// Through a host: the continuation runs only on the confirming verb (not the alternate, not
// cancel). Without one (nullptr) it runs at once.
MenuConfirm confirmThrough(ConfirmAsking* host);

// A folder: while its residency is unknown or it is not kept offline. A file: unless it is kept
// offline, downloading, uploading or uploading from another device.
bool canKeepOffline(const MWItem& item);

// open, details and versions (files), reveal, -residency, state (when known), keep, online,
// -send, share.
std::vector<MenuEntry> itemMenuEntries(const MWItem& item, const MWItemVerbs& verbs, const MenuConfirm& confirm);

// Empty without a drive; else "Open in Files", "Share…" inside a folder, -settings and
// "Drive settings…".
std::vector<MenuEntry> driveMenuEntries(const MWPage& page, const MWActions& act, std::function<void()> share);

}  // namespace pelk::app::views
