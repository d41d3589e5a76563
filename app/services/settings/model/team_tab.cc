/*
 * Holds the words of each team tab in one table and decides which tabs a role sees. The raw-name
 * reader searches that table through rawValue(), and shownTab() asks visibleTabs(), so neither
 * keeps a list of its own.
 */
#include "app/services/settings/model/team_tab.h"

#include <algorithm>

namespace pelk::app::views {
namespace {

struct TabWords {
  std::string_view raw, title, symbol;
};

// Rows stand in the order of the TeamTab enumerators, because words() uses the enumerator's number
// as the index: sharing is 2 and takes the third row.
constexpr TabWords kWords[] = {
    {"people", "People", "person.2"},      {"general", "General", "building.2"}, {"sharing", "Sharing", "link"},
    {"activity", "Activity", "clock"},     {"plan", "Plan", "creditcard"},
};

const TabWords& words(TeamTab tab) { return kWords[static_cast<int>(tab)]; }

}  // namespace

std::string_view rawValue(TeamTab tab) { return words(tab).raw; }
std::string_view title(TeamTab tab) { return words(tab).title; }
std::string_view symbol(TeamTab tab) { return words(tab).symbol; }

std::optional<TeamTab> teamTabFromRaw(std::string_view raw) {
  for (TeamTab tab : kTeamTabs)
    if (rawValue(tab) == raw) return tab;
  return std::nullopt;
}

std::vector<TeamTab> visibleTabs(TeamRole role) {
  switch (role) {
    case TeamRole::owner:
      // The owner's list follows kTeamTabs, while the admin's below is written out by hand.
      return {std::begin(kTeamTabs), std::end(kTeamTabs)};
    case TeamRole::admin:
      return {TeamTab::people, TeamTab::general, TeamTab::sharing, TeamTab::activity};
    case TeamRole::member:
    case TeamRole::guest:
      break;
  }
  return {TeamTab::people};
}

TeamTab shownTab(TeamTab asked, TeamRole role) {
  const std::vector<TeamTab> tabs = visibleTabs(role);
  // Falling back to People works for every role, since each list contains it: an admin asking for
  // plan gets people.
  return std::find(tabs.begin(), tabs.end(), asked) != tabs.end() ? asked : TeamTab::people;
}

}  // namespace pelk::app::views
