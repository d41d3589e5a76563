// The file manager's badges through the real program, daemon, SMB server and file manager:
// pelk-finder-scenario in namespaces of its own runs the file-manager install step into overlays of
// its mount namespace, signs in, mounts the drive from the tray and opens it in the file manager,
// where pelk-finder badges its files and its PELK DRIVE menu acts on them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "app/spine/mounting/testing/scenario_run.h"
#include "testing/temp_dir.h"

namespace {

TEST(FilesAsAPerson, OpenTheDriveInTheFileManagerAndSeeItsBadges) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("files-person");
  const auto run = pelk::mounting::testing::runMountScenario(PELK_FINDER_SCENARIO, "files", work.path());
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  EXPECT_EQ(run.report.find("FAIL"), std::string::npos);
  // The last step's line: the flow went the whole way.
  EXPECT_NE(run.report.find("ok: the module and pelk-finder log no error"), std::string::npos);
}

// The PELK DRIVE menu through the same programs: Make Online Only on a file kept offline asks in
// pelkDrive, its yes frees the file (the notice at the desktop's server, the cloud emblem), and
// Versions… on a file saved twice opens pelkDrive's versions sheet on it.
TEST(FilesAsAPerson, MakeAFileOnlineOnlyAndSeeItsVersionsFromTheFileManagersMenu) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("menu-person");
  const auto run = pelk::mounting::testing::runMountScenario(PELK_FINDER_SCENARIO, "menu", work.path(), 480);
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  EXPECT_EQ(run.report.find("FAIL"), std::string::npos);
  EXPECT_NE(run.report.find("ok: pelkDrive logs no error from the drive's mount on"), std::string::npos);
}

}  // namespace
