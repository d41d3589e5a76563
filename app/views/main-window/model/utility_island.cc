/*
 * Builds menus whose entries, when run, hand a prepared WindowAsk to `show`; the invite entry
 * calls its own closure instead.
 */
#include "app/views/main-window/model/utility_island.h"

#include <utility>

namespace pelk::app::views::UtilityIsland {
namespace {

// The closure keeps its own copies of `show` and `ask`, so it can outlive the call that built the
// menu. Whether `show` is empty is tested on running, so the entry still appears and then does
// nothing.
std::function<void()> asking(const Show& show, WindowAsk ask) {
  return [show, ask = std::move(ask)] {
    if (show) show(ask);
  };
}

}  // namespace

std::vector<MenuEntry> teamEntries(bool runsTheTeam, Show show, std::function<void()> invite) {
  std::vector<MenuEntry> out;
  out.push_back(MenuEntry::verb("people", "People", "person.2", true, asking(show, {WindowAsk::Team{TeamTab::people}})));
  if (!runsTheTeam) return out;
  out.push_back(
      MenuEntry::verb("general", "Team settings", "gearshape", true, asking(show, {WindowAsk::Team{TeamTab::general}})));
  out.push_back(MenuEntry::divider("-invite"));
  // An empty `invite` is replaced by a closure that does nothing, so the entry can be run without
  // a check.
  out.push_back(MenuEntry::verb("invite", "Invite people\u2026", "person.badge.plus", true,
                                invite ? std::move(invite) : [] {}));
  return out;
}

std::vector<MenuEntry> settingsEntries(Show show) {
  struct Row {
    const char* id;
    const char* title;
    const char* symbol;
    SettingsSection section;
  };
  // The order of the rows is the order of the menu, and each row ties an entry to the section it
  // asks for.
  static constexpr Row rows[] = {
      {"general", "General", "gearshape", SettingsSection::general},
      {"storage", "Storage", "internaldrive", SettingsSection::storage},
      {"updates", "Updates", "arrow.triangle.2.circlepath", SettingsSection::updates},
      {"support", "Support", "questionmark.circle", SettingsSection::support},
  };
  std::vector<MenuEntry> out;
  for (const Row& r : rows) {
    out.push_back(MenuEntry::verb(r.id, r.title, r.symbol, true, asking(show, {WindowAsk::Settings{r.section}})));
  }
  return out;
}

std::vector<MenuEntry> accountEntries(Show show) {
  return {MenuEntry::verb("account", "Account and devices", "person.crop.circle", true,
                          asking(show, {WindowAsk::Account{}}))};
}

}  // namespace pelk::app::views::UtilityIsland
