// The window's actions used as a person would, through the real program, daemon and SMB server:
// pelk-window-scenario's second script signs in from the tray, opens the window on the first
// drive, mounts it from the folder's Mount, drops a file on its listing from a file manager's
// window through the X server's drag and drop, finds it listed and reads it back through smbclient.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "app/spine/mounting/testing/scenario_run.h"
#include "testing/temp_dir.h"

namespace {

TEST(MainWindowActionsAsAPerson, DropAFileOntoTheListingAndReadItBack) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("window-actions");
  const auto run = pelk::mounting::testing::runMountScenario(PELK_WINDOW_SCENARIO, "actions", work.path());
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  EXPECT_EQ(run.report.find("FAIL"), std::string::npos);
  EXPECT_NE(run.report.find("ok: the program's log has no error line from the window's opening on"), std::string::npos);
}

}  // namespace
