// The window's settings, account and drive places used as a person would, through the real
// program, daemon and SMB server: pelk-places-scenario signs in through the tray, opens the
// settings from the account menu, collects diagnostics from Support, opens the Account place from
// the tray.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/spine/mounting/testing/scenario_run.h"
#include "testing/temp_dir.h"

namespace {

TEST(PlacesAsAPerson, SettingsAndSupportFromTheAccountMenuAndTheAccountPlaceFromTheTray) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("places-person");
  const auto run = pelk::mounting::testing::runMountScenario(PELK_PLACES_SCENARIO, "places", work.path());
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  EXPECT_EQ(run.report.find("FAIL"), std::string::npos);
  // The last step's line: the flow went the whole way.
  EXPECT_NE(run.report.find("ok: the window's Account place shows the devices panel with this device"),
            std::string::npos);
}

}  // namespace
