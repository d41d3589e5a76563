// A drive mounted for real by pelk-mount-scenario, in a network and mount namespace of its own
// (so port 14459 and the mounts are its own), with a D-Bus session, against the built pelkos-daemon
// and pelkos-smb: as root, and again as an ordinary user, also as a second person beside another
// person's server on 14459; and kept mounted by its watch while
// pelkos-smb stops and starts again; and ejected as the person would, idle, held by tail -f, and
// with pelkos-smb stopped under the agent supervisor; and its colour changed, the share ejected and
// mounted again; and with the home on a full disk of its own, saves refused and cut through the mount.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/spine/mounting/testing/scenario_run.h"
#include "testing/temp_dir.h"

namespace {

// The scenario's report; `expected` is one of its "ok: " lines that must be there.
// `boundSeconds` only bounds a hang.
void runScenario(const std::string& identity, const std::string& expected, int boundSeconds = 280) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("mount-" + identity);
  const auto run =
      pelk::mounting::testing::runMountScenario(PELK_MOUNT_SCENARIO, identity, work.path(), boundSeconds);
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  EXPECT_EQ(*run.status, 0) << run.output << "\n" << run.report;
  EXPECT_EQ(run.report.find("FAIL"), std::string::npos) << run.report;
  std::printf("%s", run.report.c_str());
  EXPECT_NE(run.report.find("ok: " + expected), std::string::npos) << run.report;
}

TEST(RealMount, AsRoot) { runScenario("root", "the mount reads smbclient's file byte-identical"); }
TEST(RealMount, AsAnOrdinaryUser) { runScenario("user", "the mount reads smbclient's file byte-identical"); }
// A person made for one test and removed after it, whatever the test's end.
class ThrowawayUser {
 public:
  explicit ThrowawayUser(std::string name) : name_(std::move(name)) {
    (void)std::system(("userdel " + name_ + " >/dev/null 2>&1").c_str());  // left by a run that was killed
    made_ = std::system(("useradd --system --no-create-home --shell /usr/sbin/nologin " + name_).c_str()) == 0;
  }
  ~ThrowawayUser() {
    if (made_) (void)std::system(("userdel " + name_).c_str());
  }
  bool made() const { return made_; }

 private:
  std::string name_;
  bool made_ = false;
};

// Another person on the computer holds 14459 with their own server: the second person's server
// takes a port of its own, and their drives mount through it.
TEST(RealMount, ASecondPersonOnTheComputerIsServedAndMountedOnAPortOfTheirOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces, mounts and a person of the test's need root";
  ThrowawayUser first("pelk-first-person");
  ASSERT_TRUE(first.made()) << "useradd could not make the first person";
  runScenario("second", "the mount went to the port the second person's server recorded");
}

TEST(RealMount, AStoppedServerTakesTheMountOffAndItComesBackOnItsOwn) {
  runScenario("keep", "the earlier file reads back byte-identical");
}

// The home on a disk of its own filled to within 1 MiB: saves through the mount are refused to their
// writers, told as saves the drive does not have, and leave nothing of themselves on the drive,
// also when pelkos-smb is killed during a copy.
TEST(RealMount, SavesRefusedOnAFullHomeDiskOrCutByAKilledServerLeaveNothingOfThemselvesOnTheDrive) {
  // Two kills and restarts of pelkos-smb and three mounts, beside the saves: a longer bound.
  runScenario("full", "over-smbkill.bin reads back with its earlier bytes", 540);
}

TEST(RealMount, EjectingAsThePersonWould) { runScenario("eject", "the supervisor runs pelkos-smb again"); }

TEST(RealMount, AColourChangeShowsOnTheShareMountedAgain) {
  runScenario("colour", "the colour change restarted nothing");
}

#ifdef PELK_DRIVE_PROGRAM
// The application's own program, installed in the home, registers the agents with the supervisor,
// mounts the drives and watches them.
TEST(RealMount, TheProgramMountsItsDrivesAndWatchesWakesAndTheNetwork) {
  runScenario("program", "each change re-validated each mount once (2, 2)");
}
#endif

}  // namespace
