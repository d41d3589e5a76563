// The team place's tabs: their names, titles and symbols, which a role may open, and what an ask
// that the role may not open shows.
#include "app/services/settings/model/team_tab.h"

#include <gtest/gtest.h>

namespace pelk::app::views {
namespace {

// The words are written out again here, so a table row out of step with the enumeration fails.
TEST(TeamTab, EachTabHasItsNameTitleAndSymbol) {
  const struct {
    TeamTab tab;
    const char *raw, *title, *symbol;
  } cases[] = {
      {TeamTab::people, "people", "People", "person.2"},
      {TeamTab::general, "general", "General", "building.2"},
      {TeamTab::sharing, "sharing", "Sharing", "link"},
      {TeamTab::activity, "activity", "Activity", "clock"},
      {TeamTab::plan, "plan", "Plan", "creditcard"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rawValue(c.tab), c.raw);
    EXPECT_EQ(title(c.tab), c.title);
    EXPECT_EQ(symbol(c.tab), c.symbol);
    // Reading the raw name back to the same tab also shows that no two tabs share one.
    EXPECT_EQ(teamTabFromRaw(c.raw), c.tab);
  }
  // Matching is exact: a title, an unknown name and a leading space all give none.
  for (const char* other : {"People", "", "billing", " plan"}) EXPECT_EQ(teamTabFromRaw(other), std::nullopt) << other;
}

TEST(TeamTab, ARoleSeesItsTabsAndAnAskItMayNotOpenShowsPeople) {
  using T = TeamTab;
  const struct {
    TeamRole role;
    std::vector<TeamTab> tabs;
  } visible[] = {
      {TeamRole::owner, {T::people, T::general, T::sharing, T::activity, T::plan}},
      {TeamRole::admin, {T::people, T::general, T::sharing, T::activity}},
      {TeamRole::member, {T::people}},
      {TeamRole::guest, {T::people}},
  };
  for (const auto& c : visible) {
    EXPECT_EQ(visibleTabs(c.role), c.tabs) << rawValue(c.role);
    // Every role is tried with every tab, four by five, so each pair is checked, both those
    // offered and those that fall back to People.
    for (TeamTab asked : kTeamTabs) {
      // Worked out from the expected list, not from visibleTabs(), so a mistake there cannot hide
      // itself here.
      const bool offered = std::find(c.tabs.begin(), c.tabs.end(), asked) != c.tabs.end();
      EXPECT_EQ(shownTab(asked, c.role), offered ? asked : T::people) << rawValue(c.role) << " " << rawValue(asked);
    }
  }
  // One refused ask spelled out with a literal answer, apart from the computed ones above.
  EXPECT_EQ(shownTab(T::plan, TeamRole::admin), T::people);
}

}  // namespace
}  // namespace pelk::app::views
