// What the real program says when its sign-in ends and when an agent is stopped from outside, on a
// person's desktop with the real daemon, SMB server and agent supervisor: pelk-ended-scenario in
// namespaces of its own ends the session at the gateway stand-in and restores it, with the tray
// closed and open, and ends each agent with SIGTERM. The two flows share one desktop (a start costs
// half a minute), so they are one case here, each flow's lines judged on their own. With
// PELK_PICTURES_OUT set, the scenario's pictures are copied there for people to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/spine/mounting/testing/flow_walked.h"
#include "app/spine/mounting/testing/scenario_run.h"
#include "testing/temp_dir.h"

namespace {

using pelk::mounting::testing::expectFlowWalked;

TEST(EndedAsAPerson, AnEndedSessionShowsInTheTrayEachTimeAndAnAgentEndedWithATermComesBack) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("ended-person");
  const auto run = pelk::mounting::testing::runMountScenario(PELK_ENDED_SCENARIO, "ended", work.path(), 540);
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  if (const char* out = std::getenv("PELK_PICTURES_OUT"))
    (void)std::system(("cp " + work.path() + "/pictures/*.png '" + out + "'/").c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  expectFlowWalked(run.report, "ended, the tray closed", "the tray shows the ended sign-in with its Sign in again");
  expectFlowWalked(run.report, "restored, the tray open", "the session answering again takes the line away");
  expectFlowWalked(run.report, "ended again, the tray open", "the second end brings the line back while the tray shows");
  expectFlowWalked(run.report, "stopped agents", "the program's watch finds nothing down");
  EXPECT_NE(run.report.find("ok: the refused drive list is logged as the refused session it is"), std::string::npos);
}

}  // namespace
