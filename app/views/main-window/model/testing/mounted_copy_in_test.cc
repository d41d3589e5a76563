// The copy-in cases of copy_in_test.cc run again, by the mounting scenario, on a drive it mounted
// for real through the desktop's SMB route (gvfs over FUSE, pelkos-smb, the built daemon).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "app/spine/mounting/testing/scenario_run.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace {

TEST(MountedCopyIn, TheCopyInCasesOnAMountedDrive) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("mounted-copy-in");
  ASSERT_TRUE(pelk::platform::replace_file(work.path() + "/then", std::string(PELK_COPY_IN_TESTS) +
                                                                      " --gtest_filter='CopyIn.*' --gtest_brief=1",
                                           0644)
                  .ok());
  const auto run = pelk::mounting::testing::runMountScenario(PELK_MOUNT_SCENARIO, "then", work.path());
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  // The nested run's own summary would read to ctest as this test's: its skip mark is reworded.
  std::string shown = run.report;
  for (size_t at; (at = shown.find("[  SKIPPED ]")) != std::string::npos;) shown.replace(at, 12, "(skipped)");
  std::printf("%s", shown.c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  EXPECT_EQ(run.report.find("FAIL"), std::string::npos);
  EXPECT_NE(run.report.find("ok: the command passed on the mounted drive"), std::string::npos);
}

}  // namespace
