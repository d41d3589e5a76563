/*
 * Works out what the title row shows and where it keeps clear, from the route, page and overlay
 * passed in. The workspace menu reads the role first, adds its own list entry, then takes the team
 * entries from UtilityIsland and turns their asks into calls of `showTeam`. `openCrumb` differs
 * from the rest: it changes the window, through the navigation binding it is given.
 */
#include "app/views/main-window/model/title_row.h"

#include <algorithm>
#include <variant>

#include "app/views/main-window/model/utility_island.h"
#include "app/services/settings/model/team_role.h"

namespace pelk::app::views::TitleRow {
namespace {

constexpr double kLeadingFloor = 16;
constexpr double kViewBarPadding = 12;
// The bar's top-left corner in the window.
constexpr double kBarOrigin = 16;

}  // namespace

double windowBarLeading(double titleBarLeading) { return std::max(titleBarLeading, kLeadingFloor); }

double viewBarTrailing(double titleBarTrailing) { return std::max(titleBarTrailing, kViewBarPadding); }

PlaceTitles placeTitles(const MWRoute& route) {
  if (!route.place) return {};
  switch (*route.place) {
    case MWPlace::links: return {"", "Links"};
    case MWPlace::trash: return {"", "Trash"};
    case MWPlace::team: return {"Team", ""};
    case MWPlace::settings: return {"Settings", ""};
    case MWPlace::account: return {"Account", ""};
    case MWPlace::drive: return {"", "Settings"};
  }
  return {};
}

std::optional<MWOverlay> toggled(const std::optional<MWOverlay>& open, MWOverlay target) {
  // An empty optional never equals a value, so with nothing open this falls through to `target`.
  if (open == target) return std::nullopt;
  return target;
}

bool driveMenuShown(const std::optional<MWOverlay>& open, const MWPage& page) {
  return open == MWOverlay::driveMenu && page.drive.has_value();
}

std::vector<MenuEntry> workspaceMenu(const std::optional<std::string>& role, const PillActions& act) {
  // No role and an empty role differ: an empty string passes this check and still gets a menu.
  if (!role) return {};
  const TeamRole read = teamRoleFromText(*role);
  std::vector<MenuEntry> out;
  out.push_back(MenuEntry::verb("list", "Workspaces on this device", "rectangle.stack", true, [list = act.list] {
    if (list) list();
  }));
  if (read == TeamRole::guest) return out;
  // The team's entries are the same as the utility island's Team menu.
  const auto show = [showTeam = act.showTeam](const WindowAsk& ask) {
    // An ask for a place other than the team is dropped, as is any ask when `showTeam` is empty.
    if (const auto* team = std::get_if<WindowAsk::Team>(&ask.place); team && showTeam) showTeam(team->tab);
  };
  for (MenuEntry& e : UtilityIsland::teamEntries(runsTheTeam(read), show, act.invite)) out.push_back(std::move(e));
  return out;
}

std::vector<Rect> lightWells(bool glassStill, bool seated, const std::vector<Rect>& lights) {
  if (!glassStill || seated) return {};
  std::vector<Rect> out;
  out.reserve(lights.size());
  // Only the corner moves: a frame at 32, 33 sized 14 by 14 becomes 16, 17 with the same size.
  for (const Rect& r : lights) out.push_back({r.x - kBarOrigin, r.y - kBarOrigin, r.width, r.height});
  return out;
}

void openCrumb(int crumb, const NavigationBinding& nav, const std::function<void(int)>& open) {
  // The route is reset before `open` runs, so the callback finds the window browsing.
  nav.change([](WindowNavigation& n) { n.route = MWRoute{}; });
  if (open) open(crumb);
}

}  // namespace pelk::app::views::TitleRow
