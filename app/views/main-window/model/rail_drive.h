// A drive's tile in the rail: the sentence that is both its tooltip and its accessible name, and
// its context menu of the drive's verbs. The menu's entries capture the actions by value, so an
// entry runs what the tile was given when the menu was built.
//
// Thread-safety: pure functions; the entries run on the GUI thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/models/mw_drive.h"
#include "app/views/values/menu_entry.h"

namespace pelk::app::views::RailDrive {

// What a tile can do, each taking nothing.
struct Actions {
  std::function<void()> open;
  std::function<void()> finder;
  std::function<void()> links;
  std::function<void()> trash;
  std::function<void()> settings;
  std::function<void()> mount;
  std::function<void()> eject;
};

// A shared drive: "<name>, shared by <workspace>", "Guest" and, when the access ends,
// "until <MMM d>", joined by ", ". One's own: "<name>, <line in lower case>".
std::string summary(const MWDrive& drive);

// open, finder, -places, links, trash, -settings, settings, -state, then one of: the disabled
// working line (while a mount or an eject runs), mount (not mounted) or eject (mounted).
std::vector<MenuEntry> menuEntries(const MWDrive& drive, const Actions& actions);

}  // namespace pelk::app::views::RailDrive
