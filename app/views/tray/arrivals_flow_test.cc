// What arrives at the running program from outside, through the real program, daemon and SMB
// server on a person's desktop: pelk-arrivals-scenario in namespaces of its own has a person with
// no organisation found one from the sign-in panel, a drive the organisation makes at the gateway
// served and mounted with no restart by hand, and a versions link handed to the program open that
// file's versions in the main window. The three flows share one desktop (a start costs half a
// minute), so they are one case here, which looks for each flow's last step.
#include <gtest/gtest.h>

#include "app/spine/testing/person_scenario_test.h"

namespace {

using pelk::spine::testing::runPersonScenario;

TEST(ArrivalsAsAPerson, FoundAnOrganisationMountADriveMadeAtTheGatewayAndOpenAVersionsLink) {
  runPersonScenario(PELK_ARRIVALS_SCENARIO, "arrivals",
                    {"founding: the window names the workspace Quinn Studio with the role Owner",
                     "team drive: the file on Reels reads back", "versions link: the sheet lists its first save, of 16 bytes"},
                    540);
}

}  // namespace
