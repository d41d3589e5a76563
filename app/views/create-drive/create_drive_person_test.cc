// A team's drives as their Owner uses them, through the real program, daemon and SMB server:
// pelk-drives-scenario signs in through the tray, adds a Member at Can view on a drive's Access tab
// and removes him, then makes a drive from the rail's New drive for only the people she adds, lands
// on it once the daemon serves it, mounts it and sees a file another computer put there. With
// PELK_PICTURES_OUT set, the scenario's pictures of the screen are copied there for people to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/spine/mounting/testing/scenario_run.h"
#include "testing/temp_dir.h"

namespace {

TEST(DrivesAsAPerson, AnOwnerAddsAndRemovesAMemberThenMakesADriveForHimAndMountsIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("drives-person");
  const auto run = pelk::mounting::testing::runMountScenario(PELK_DRIVES_SCENARIO, "drives", work.path());
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  if (const char* out = std::getenv("PELK_PICTURES_OUT"))
    (void)std::system(("cp " + work.path() + "/pictures/*.png '" + out + "'/").c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  EXPECT_EQ(run.report.find("FAIL"), std::string::npos);
  // The last steps' lines: each flow went the whole way.
  EXPECT_NE(run.report.find("ok: the gateway's page lists no grant of Bo's"), std::string::npos);
  EXPECT_NE(run.report.find("ok: Cut.txt lists on Film's page"), std::string::npos);
}

}  // namespace
