// The search palette used as a person would, through the real program, daemons and SMB server:
// pelk-palette-scenario signs in from the tray at the gateway stand-in, shows the palette by its
// shortcut through the X server, types a name, opens the hit of a drive that is not mounted with
// Return (the drive mounts and the file manager stand-in is asked to show the file), and finds it
// leading the recents when the tray's and the window's Search show the palette again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/spine/mounting/testing/scenario_run.h"
#include "testing/temp_dir.h"

namespace {

TEST(PaletteAsAPerson, ShortcutTypeReturnMountsShowsAndLeadsTheRecents) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("palette-person");
  const auto run = pelk::mounting::testing::runMountScenario(PELK_PALETTE_SCENARIO, "palette", work.path());
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  EXPECT_EQ(run.report.find("FAIL"), std::string::npos);
  // The last step's line: the flow went the whole way.
  EXPECT_NE(run.report.find("ok: the window's Search shows the palette, Storyboard.txt its first recent"),
            std::string::npos);
}

}  // namespace
