// The device's settings pages used as a person would, through the real program, daemon and SMB
// server: pelk-device-pages-scenario signs in through the tray, opens the settings from the
// account menu, picks the dark appearance on General, opens Storage, and signs this device out
// from the Account page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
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
  EXPECT_EQ(*run.status, 0) << run.output;
  EXPECT_EQ(run.report.find("FAIL"), std::string::npos);
  EXPECT_NE(run.report.find("ok: signed out, the tray offers Sign in"), std::string::npos);
}

}  // namespace
