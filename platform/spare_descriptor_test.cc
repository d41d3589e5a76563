#include "platform/spare_descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/shed_race.h"
#include "testing/temp_dir.h"

namespace pelk::platform {
namespace {

// While the process has no descriptor to spare, a thread that opens descriptors beside the
// listeners over and over (as connection threads check their peers through /proc) never takes the
// spare's number in the instant a shed has it closed: every peer is shed, the spare is held after
// each shed, and the opener never gets a descriptor.
TEST(SpareDescriptorTest, OpensBesideAShedNeverTakeTheSparesNumber) {
  testing::TempDir dir("spare");
  const testing::ShedRace race = testing::shed_race(dir.join("listening.sock"), [] {
    const int fd = SpareDescriptor::process().open_beside([] { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); });
    if (fd < 0) return false;
    ::close(fd);
    return true;
  });
  ASSERT_EQ(race.failure, "");
  EXPECT_EQ(race.served, 0);
  EXPECT_EQ(race.left_waiting, 0);
  EXPECT_EQ(race.reserve_lost, 0);
  EXPECT_EQ(race.opened, 0);
}

}  // namespace
}  // namespace pelk::platform
