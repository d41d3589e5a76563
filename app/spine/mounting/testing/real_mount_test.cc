// A drive mounted for real by pelk-mount-scenario, in a network and mount namespace of its own
// (so port 14459 and /Volumes are its own), with a D-Bus session, against the built pelkos-daemon
// and pelkos-smb: as root, and again as an ordinary user; and kept mounted by its watch while
// pelkos-smb stops and starts again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/desktop/bounded.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace {

// The scenario's report; `expected` is one of its "ok: " lines that must be there.
void runScenario(const std::string& identity, const std::string& expected) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("mount-" + identity);
  ::chmod(work.path().c_str(), 0755);
  ASSERT_TRUE(pelk::platform::replace_file(work.path() + "/report", "", 0666));
  auto out = pelk::desktop::Bounded::run(
      "/usr/bin/unshare",
      {"--net", "--mount", "--propagation", "private", "--", PELK_MOUNT_SCENARIO, "--namespace", identity, work.path()},
      "mount-scenario-" + identity, [](int32_t, const std::string&) {}, 280);
  auto report = pelk::platform::read_file(work.path() + "/report");
  ASSERT_TRUE(out.has_value()) << "the scenario did not end in time\n" << report.value_or("");
  EXPECT_EQ(out->status, 0) << out->text << "\n" << report.value_or("(no report)");
  EXPECT_EQ(report.value_or("").find("FAIL"), std::string::npos) << *report;
  std::printf("%s", report.value_or("").c_str());
  EXPECT_NE(report.value_or("").find("ok: " + expected), std::string::npos) << *report;
}

TEST(RealMount, AsRoot) { runScenario("root", "the mount reads smbclient's file byte-identical"); }
TEST(RealMount, AsAnOrdinaryUser) { runScenario("user", "the mount reads smbclient's file byte-identical"); }
TEST(RealMount, AStoppedServerTakesTheMountOffAndItComesBackOnItsOwn) {
  runScenario("keep", "the earlier file reads back byte-identical");
}

}  // namespace
