// The device's settings pages used as a person would, through the real program, daemon and SMB
// server: pelk-device-pages-scenario signs in through the tray, opens the settings from the
// account menu, picks the dark appearance on General (the window and the tray turn dark on the
// screen), opens Storage and moves the limit with an upload waiting, confirmed on the safeguard
// card, and signs this device out from the Account page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/spine/mounting/testing/scenario_run.h"
#include "testing/temp_dir.h"

namespace {

TEST(DevicePagesAsAPerson, GeneralsDarkStorageAndSigningOutFromTheAccountPage) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("device-pages-person");
  const auto run = pelk::mounting::testing::runMountScenario(PELK_DEVICE_PAGES_SCENARIO, "pages", work.path());
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  if (const char* out = std::getenv("PELK_PICTURES_OUT"))
    (void)std::system(("cp " + work.path() + "/pictures/*.png '" + out + "'/").c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  EXPECT_EQ(run.report.find("FAIL"), std::string::npos);
  EXPECT_NE(run.report.find("ok: the card's Set the limit is pressed"), std::string::npos);
  EXPECT_NE(run.report.find("ok: signed out, the tray offers Sign in"), std::string::npos);
}

}  // namespace
