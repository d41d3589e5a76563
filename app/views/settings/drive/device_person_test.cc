// A drive's On this device tab used as a person would, through the real program, daemon and SMB
// server: pelk-device-scenario moves the drive's files to an ext4 disk under /mnt from the tab's
// disk tiles, confirmed, until the move is done; the daemon's store status then names that disk and
// a file saved before reads back the same through the SMB server; then it gives the drive its own
// cache limit on the storage card, dragged and saved, which the daemon sets and the program keeps.
#include "app/spine/testing/person_scenario_test.h"

namespace {

TEST(DriveDeviceAsAPerson, MovesADrivesFilesToAnotherDiskThenGivesItItsOwnLimit) {
  pelk::spine::testing::runPersonScenario(
      PELK_DEVICE_SCENARIO, "device",
      {"Plan.txt read through the SMB server is the bytes saved before the move",
       "the program keeps the limit under driveLimit.<id> as the card says it"});
}

}  // namespace
