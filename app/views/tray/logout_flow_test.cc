// A person's logout and next login through the real program, supervisor, daemon and SMB server:
// pelk-logout-scenario in namespaces of its own ends Ana's session as logind does, once leaving the
// agents running and once with them killed, and starts the program in the next session each time.
// Both ways share one desktop (a start and a sign-in cost half a minute), so they are one case here,
// which looks for each way's last steps. With PELK_PICTURES_OUT set, the pictures of the tray after
// each new start are copied there for people to look at.
#include <gtest/gtest.h>

#include "app/spine/testing/person_scenario_test.h"

namespace {

using pelk::spine::testing::runPersonScenario;

TEST(LogoutAsAPerson, TheNextSessionRunsOneOfEachAgentAndServesTheDriveWhetherTheAgentsWereLeftOrKilled) {
  runPersonScenario(PELK_LOGOUT_SCENARIO, "logout",
                    {"logged out, the agents left running: Work is served again, plan.txt on it as it was put",
                     "logged out, the agents left running: the tray says nothing of a Recovery Kit",
                     "logged out, the agents left running: still one of each agent once the tray has settled",
                     "logged out, the agents killed: Work is served again, plan.txt on it as it was put",
                     "logged out, the agents killed: the tray says nothing of a Recovery Kit",
                     "logged out, the agents killed: still one of each agent once the tray has settled"},
                    540);
}

}  // namespace
