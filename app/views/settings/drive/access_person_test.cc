// A drive's Access tab and the Team place it leads to, used as a person would, through the real
// program, daemon and SMB server: pelk-access-scenario opens a person's card on the Team place from
// the tab's Show … on Team, both from a row's More menu and from a row's chevron, then sends an
// invite from the Team place, its sheet drawn at its width before and after Send.
#include "app/spine/testing/person_scenario_test.h"

namespace {

TEST(DriveAccessAsAPerson, ShowsPeopleOnTeamFromTheAccessTabThenSendsAnInvite) {
  pelk::spine::testing::runPersonScenario(PELK_ACCESS_SCENARIO, "access",
                                          {"the Team place shows Bea Kowalski's card, with her Studio row",
                                           "the Team place shows Olu's card, with his Studio row",
                                           "after Send the sheet is still drawn 640 wide",
                                           "the gateway was asked to invite cy@example.test"},
                                          // Two parts, each of whose waits may be waited out.
                                          420);
}

}  // namespace
