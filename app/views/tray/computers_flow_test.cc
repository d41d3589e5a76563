// Two computers of one person through the real programs, daemons and SMB servers, one gateway
// stand-in between them: pelk-computers-scenario in namespaces of its own signs in A, saves a file
// through A's mounted drive, signs in and approves B, and reads the file byte-identical through
// B's mount; B's edit then reads back on A.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "app/spine/mounting/testing/scenario_run.h"
#include "testing/temp_dir.h"

namespace {

TEST(ComputersAsAPerson, ASecondComputerReadsTheFirstsSaveAndTheFirstReadsItsEdit) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("computers-person");
  const auto run = pelk::mounting::testing::runMountScenario(PELK_COMPUTERS_SCENARIO, "computers", work.path(), 540);
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  EXPECT_EQ(run.report.find("FAIL"), std::string::npos);
  // The last step of the flow: the whole road was walked.
  EXPECT_NE(run.report.find("ok: A reads B's edit of plan.bin byte-identical"), std::string::npos);
}

}  // namespace
