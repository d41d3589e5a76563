// TrayDrive's rules: which state a drive row shows from its mount, and what each of the row's
// controls shows in that state, with or without the hover controls out (the pointer over the
// row, or one of its controls focused), so the row's view only lays out and binds.
//
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelk::app::views {

enum class TrayDriveState : uint8_t { mounted, notMounted, mounting, ejecting, refused };

// "mounted", "notMounted", "mounting", "ejecting", "refused".
std::string_view rawValue(TrayDriveState state);

// What the row's state is read from: the mount is busy, has a mount path, and its last failure
// (a text, and whether it was recorded while the drive was mounted).
struct TrayMountFacts {
  bool working = false;
  bool mounted = false;
  std::optional<std::string> failure;
  bool whileMounted = false;
};

// Busy and mounted: ejecting; busy: mounting; not mounted; refused only for a failure with a text
// recorded while mounted; otherwise mounted.
TrayDriveState trayDriveState(const TrayMountFacts& facts);

// One control of the row's strip, in a state: whether it is there at all (the action control is a
// busy ring while mounting or ejecting), its opacity, whether it is enabled, its symbol, its tint
// ("" none, "amber"), whether it is filled, its tooltip and its accessible label.
struct TrayDriveControl {
  bool button = true;
  double opacity = 1;
  bool enabled = true;
  std::string symbol;
  std::string tint;
  bool filled = false;
  std::string tooltip;
  std::string label;
};

TrayDriveControl trayFinderControl(TrayDriveState state, bool controls_shown, const std::string& name);
TrayDriveControl traySettingsControl(bool controls_shown, const std::string& name);
// Mount, eject, eject again, or the busy ring.
TrayDriveControl trayActionControl(TrayDriveState state, bool controls_shown, const std::string& name);

// The artwork shows its ghost (not mounted, or ejecting); the ghost's opacity then.
bool trayDriveDimmed(TrayDriveState state);
double trayGhostOpacity(bool dark);

// The row's context menu entries in order; a divider is an entry with an empty title. `action`
// names the row action it calls ("open", "openInFinder", "settings", "mount", "eject").
struct TrayDriveMenuEntry {
  std::string title;
  std::string symbol;
  std::string action;
  bool enabled = true;
};
std::vector<TrayDriveMenuEntry> trayDriveMenu(TrayDriveState state, const std::string& name);

}  // namespace pelk::app::views
