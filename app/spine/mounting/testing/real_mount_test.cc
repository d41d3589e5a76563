// A drive mounted for real by pelk-mount-scenario, in a network and mount namespace of its own
// (so port 14459 and /Volumes are its own), with a D-Bus session, against the built pelkos-daemon
// and pelkos-smb: as root, and again as an ordinary user; and kept mounted by its watch while
// pelkos-smb stops and starts again; and ejected as the person would, idle, held by tail -f, and
// with pelkos-smb stopped under the agent supervisor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "app/spine/mounting/testing/scenario_run.h"
#include "testing/temp_dir.h"

namespace {

// The scenario's report; `expected` is one of its "ok: " lines that must be there.
void runScenario(const std::string& identity, const std::string& expected) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("mount-" + identity);
  const auto run = pelk::mounting::testing::runMountScenario(PELK_MOUNT_SCENARIO, identity, work.path());
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  EXPECT_EQ(*run.status, 0) << run.output << "\n" << run.report;
  EXPECT_EQ(run.report.find("FAIL"), std::string::npos) << run.report;
  std::printf("%s", run.report.c_str());
  EXPECT_NE(run.report.find("ok: " + expected), std::string::npos) << run.report;
}

TEST(RealMount, AsRoot) { runScenario("root", "the mount reads smbclient's file byte-identical"); }
TEST(RealMount, AsAnOrdinaryUser) { runScenario("user", "the mount reads smbclient's file byte-identical"); }
TEST(RealMount, AStoppedServerTakesTheMountOffAndItComesBackOnItsOwn) {
  runScenario("keep", "the earlier file reads back byte-identical");
}

TEST(RealMount, EjectingAsThePersonWould) { runScenario("eject", "the supervisor runs pelkos-smb again"); }

#ifdef PELK_DRIVE_PROGRAM
// The application's own program, installed in the home, registers the agents with the supervisor,
// mounts the drives and watches them.
TEST(RealMount, TheProgramMountsItsDrivesAndWatchesWakesAndTheNetwork) {
  runScenario("program", "each change re-validated each mount once (2, 2)");
}
#endif

}  // namespace
