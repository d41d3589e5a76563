// A team's drives as their Owner uses them, through the real program, daemon and SMB server:
// pelk-drives-scenario signs in through the tray, adds a Member at Can view on a drive's Access tab
// and removes him, then makes a drive from the rail's New drive for only the people she adds, lands
// on it once the daemon serves it, mounts it and sees a file another computer put there.
#include "app/spine/testing/person_scenario_test.h"

namespace {

TEST(DrivesAsAPerson, AnOwnerAddsAndRemovesAMemberThenMakesADriveForHimAndMountsIt) {
  pelk::spine::testing::runPersonScenario(PELK_DRIVES_SCENARIO, "drives",
                                          {"the gateway's page lists no grant of Bo's", "Cut.txt lists on Film's page"});
}

}  // namespace
