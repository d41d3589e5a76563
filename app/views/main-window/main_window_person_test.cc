// The main window used as a person would, through the real program, daemon and SMB server:
// pelk-window-scenario in namespaces of its own signs in from the tray at the gateway stand-in,
// opens the window from the tray's footer on the first of two drives, opens a folder and comes
// back by its crumb, switches the view to mosaic and back, watches two beats relist the root
// without stacking or blanking its rows, and comes back to the second drive after a restart,
// pressing the window's items through the desktop's accessibility bus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "app/spine/mounting/testing/scenario_run.h"
#include "testing/temp_dir.h"

namespace {

TEST(MainWindowAsAPerson, OpenBrowseSwitchViewsAndComeBackToTheDriveShown) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("window-person");
  const auto run = pelk::mounting::testing::runMountScenario(PELK_WINDOW_SCENARIO, "window", work.path());
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  EXPECT_EQ(run.report.find("FAIL"), std::string::npos);
  // The last step's line: the flow went the whole way.
  EXPECT_NE(run.report.find("ok: the program's log has no error line from the window's opening on"), std::string::npos);
}

}  // namespace
