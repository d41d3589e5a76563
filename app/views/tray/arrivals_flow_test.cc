// What arrives at the running program from outside, through the real program, daemon and SMB
// server on a person's desktop: pelk-arrivals-scenario in namespaces of its own has a person with
// no organisation found one from the sign-in panel, a drive the organisation makes at the gateway
// served and mounted with no restart by hand, and a versions link handed to the program open that
// file's versions in the main window. The three flows share one desktop (a start costs half a
// minute), so they are one case here, each flow's lines judged on their own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/spine/mounting/testing/flow_walked.h"
#include "app/spine/mounting/testing/scenario_run.h"
#include "testing/temp_dir.h"

namespace {

using pelk::mounting::testing::expectFlowWalked;

TEST(ArrivalsAsAPerson, FoundAnOrganisationMountADriveMadeAtTheGatewayAndOpenAVersionsLink) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("arrivals-person");
  const auto run = pelk::mounting::testing::runMountScenario(PELK_ARRIVALS_SCENARIO, "arrivals", work.path(), 540);
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  expectFlowWalked(run.report, "founding", "the window names the workspace Quinn Studio with the role Owner");
  expectFlowWalked(run.report, "team drive", "the file on Reels reads back");
  expectFlowWalked(run.report, "versions link", "the sheet lists its first save, of 16 bytes");
}

}  // namespace
