// The tray used as a person would, through the real program, daemon and SMB server: pelk-tray-scenario
// in namespaces of its own (so port 14459 and the mounts are its own) signs in at the gateway
// stand-in from the sign-in panel, lists and mounts the drive from the Drives tab, opens its
// folder, and restores a file deleted on it from the Trash tab, pressing the tray's buttons
// through the desktop's accessibility bus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "app/spine/mounting/testing/scenario_run.h"
#include "testing/temp_dir.h"

namespace {

TEST(TrayAsAPerson, SignInOpenTheDriveAndRestoreFromTrash) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("tray-person");
  const auto run = pelk::mounting::testing::runMountScenario(PELK_TRAY_SCENARIO, "tray", work.path());
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  EXPECT_EQ(run.report.find("FAIL"), std::string::npos);
  // The last step's line: the flow went the whole way.
  EXPECT_NE(run.report.find("ok: its row leaves the Trash tab"), std::string::npos);
}

}  // namespace
