// Computers of one organisation through the real programs, daemons and SMB servers, one gateway
// stand-in between them: pelk-computers-scenario in namespaces of its own signs in A, saves a file
// through A's mounted drive, signs in B, which A's window approves with the code B shows, and
// reads the file byte-identical through B's mount; B's edit then reads back on A; a colleague's
// computer C is declined from A's window.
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
  // The last steps of the approval, the files and the decline: the whole road was walked.
  EXPECT_NE(run.report.find("ok: B signs in on its first look at its standing after the approval"), std::string::npos);
  EXPECT_NE(run.report.find("ok: A reads B's edit of plan.bin byte-identical"), std::string::npos);
  EXPECT_NE(run.report.find("ok: C says An owner or admin of Acme declined this device"), std::string::npos);
}

}  // namespace
