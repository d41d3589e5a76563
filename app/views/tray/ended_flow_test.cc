// What the real program says when its sign-in ends and when an agent is stopped from outside, on a
// person's desktop with the real daemon, SMB server and agent supervisor: pelk-ended-scenario in
// namespaces of its own ends the session at the gateway stand-in and restores it, with the tray
// closed and open, and ends each agent with SIGTERM. The two flows share one desktop (a start costs
// half a minute), so they are one case here, which looks for each flow's last step. With
// PELK_PICTURES_OUT set, the scenario's pictures are copied there for people to look at.
#include <gtest/gtest.h>

#include "app/spine/testing/person_scenario_test.h"

namespace {

using pelk::spine::testing::runPersonScenario;

TEST(EndedAsAPerson, AnEndedSessionShowsInTheTrayEachTimeAndAnAgentEndedWithATermComesBack) {
  runPersonScenario(PELK_ENDED_SCENARIO, "ended",
                    {"ended, the tray closed: the tray shows the ended sign-in with its Sign in again",
                     "restored, the tray open: the session answering again takes the line away",
                     "ended again, the tray open: the second end brings the line back while the tray shows",
                     "stopped agents: the program's watch finds nothing down",
                     "the refused drive list is logged as the refused session it is"},
                    540);
}

}  // namespace
