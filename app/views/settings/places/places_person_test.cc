// The window's settings, account and drive places used as a person would, through the real
// program, daemon and SMB server: pelk-places-scenario signs in through the tray, opens the
// settings from the account menu, collects diagnostics from Support, opens the Account place from
// the tray, opens a drive's place from its row in the tray and its On this device tab, and gives
// the mounted drive a colour. With PELK_PICTURES_OUT set, the scenario's pictures of the screen are
// copied there for people to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/spine/mounting/testing/scenario_run.h"
#include "testing/temp_dir.h"

namespace {

TEST(PlacesAsAPerson, SettingsAndSupportFromTheAccountMenuTheAccountPlaceAndADrivesPlaceFromTheTray) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("places-person");
  const auto run = pelk::mounting::testing::runMountScenario(PELK_PLACES_SCENARIO, "places", work.path());
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  if (const char* out = std::getenv("PELK_PICTURES_OUT"))
    (void)std::system(("cp " + work.path() + "/pictures/*.png '" + out + "'/").c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  EXPECT_EQ(run.report.find("FAIL"), std::string::npos);
  // The last step's line: the flow went the whole way.
  EXPECT_NE(run.report.find("ok: the On this device tab shows the drive's storage card"), std::string::npos);
  EXPECT_NE(run.report.find("ok: Studio is mounted again, its page says every device shows forest"), std::string::npos);
}

}  // namespace
