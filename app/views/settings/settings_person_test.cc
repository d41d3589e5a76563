// The file manager's questions and the Settings… command used as a person would, through the
// real program, daemon and SMB server: pelk-settings-scenario hands a confirm-online-only link to
// a second start, presses Make Online Only in the question's window and hears the answer on the
// session bus, opens a file's versions from a versions link, and opens the settings with Ctrl+,.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/spine/mounting/testing/scenario_run.h"
#include "testing/temp_dir.h"

namespace {

TEST(SettingsAsAPerson, TheQuestionsWindowAnswersTheVersionsOpenAndCtrlCommaOpensTheSettings) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("settings-person");
  const auto run = pelk::mounting::testing::runMountScenario(PELK_SETTINGS_SCENARIO, "settings", work.path());
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  EXPECT_EQ(run.report.find("FAIL"), std::string::npos);
  // The last step's line: the flow went the whole way.
  EXPECT_NE(run.report.find("ok: the sidebar lists General, Storage, Updates and Support"), std::string::npos);
}

}  // namespace
