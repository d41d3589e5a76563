// The title row's rules: how far the window bar stays clear of the window's own buttons, the
// title the bar shows for a place, the workspace pill's menu, when the drive menu hangs from the
// bar, the wells drawn behind the buttons, and how the bar's pill, menu button and crumbs move
// the window. Each is computed afresh from what it is given; none keeps state.
//
// Thread-safety: plain values and pure functions; a menu entry's `run` and the navigation's
// closures are called on the GUI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/items/mw_page.h"
#include "app/views/main-window/model/window_navigation.h"
#include "app/services/settings/model/window_ask.h"
#include "app/views/values/menu_entry.h"

namespace pelk::app::views::TitleRow {

inline constexpr double kHeight = 48;
inline constexpr double kTrailingInset = 16;
// How far below the bar's top the drive menu hangs.
inline constexpr double kDriveMenuTop = 56;

// The bar's leading inset: just past the window's buttons (`leading`), never less than 16.
double windowBarLeading(double titleBarLeading);
// The view bar island's inset after its content: room for the window's buttons on the right
// (`trailing`, from the window's right edge, the island's edge standing 16 in from it), never less
// than its own 12.
double viewBarTrailing(double titleBarTrailing);

// What the bar shows in place of the crumbs on a route: a place's own title (`place`), or the
// drive's crumb followed by a title (`drivePlace`); empty for none. Browsing shows neither.
struct PlaceTitles {
  std::string place;
  std::string drivePlace;
  bool operator==(const PlaceTitles&) const = default;
};
PlaceTitles placeTitles(const MWRoute& route);

// `target` when another overlay or none is open, none when `target` already is.
std::optional<MWOverlay> toggled(const std::optional<MWOverlay>& open, MWOverlay target);

// The drive menu hangs from the bar only while it is the open overlay and the page has a drive.
bool driveMenuShown(const std::optional<MWOverlay>& open, const MWPage& page);

// What the pill's menu runs.
struct PillActions {
  std::function<void()> list;             // the list of workspaces opens
  std::function<void(TeamTab)> showTeam;  // the team place at a tab
  std::function<void()> invite;
};

// The pill's menu for the workspace's `role` as the account writes it (any case); empty without
// a workspace. "Workspaces on this device" always; "People" unless the role is a guest's (a role
// it does not know still shows it); "Team settings" and "Invite people…" after a divider for
// those who run the team, a role it does not know counting as a member's.
std::vector<MenuEntry> workspaceMenu(const std::optional<std::string>& role, const PillActions& act);

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Rect&) const = default;
};

// The wells behind the window's buttons, in the bar's coordinates: one per button frame (given in
// the window's, the bar standing 16 in from its top-left corner), only while glass is drawn still
// and the chrome has not yet seated the buttons in its band.
std::vector<Rect> lightWells(bool glassStill, bool seated, const std::vector<Rect>& lights);

// A crumb of the bar (negative: the drive's top folder): back to browsing, then the crumb opened;
// an open overlay stays.
void openCrumb(int crumb, const NavigationBinding& nav, const std::function<void(int)>& open);

}  // namespace pelk::app::views::TitleRow
