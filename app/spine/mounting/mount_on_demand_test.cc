// Mounting on demand over a real defaults file and boot times the test changes: which drives
// mount at start, the one-shot key, and which start is the first since boot.
#include "app/spine/mounting/mount_on_demand.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::mounting {
namespace {

constexpr const char* kId = "01hzx3q9k7abcdefghjkmnpqrs";

class OnDemand : public ::testing::Test {
 protected:
  pelk::testing::TempDir dir;
  desktop::Defaults defaults{dir.path() + "/defaults.json"};
  MountOnDemand mounts{defaults};
};

TEST_F(OnDemand, TheStartUpDecision) {
  const struct {
    bool signIn, startUp, firstSinceBoot, mountNow, mounts;
  } cases[] = {
      {false, false, true, false, false}, {false, true, true, false, true},  {false, true, false, false, false},
      {true, false, false, false, true},  {true, false, true, false, true},  {false, false, false, true, true},
  };
  for (const auto& c : cases) {
    mounts.set(Moment::signIn, kId, c.signIn);
    mounts.set(Moment::startUp, kId, c.startUp);
    EXPECT_EQ(mounts.mountsAtStart(kId, c.firstSinceBoot, c.mountNow), c.mounts)
        << c.signIn << c.startUp << c.firstSinceBoot << c.mountNow;
  }
  // Off removes the key: a missing key reads as off.
  mounts.set(Moment::signIn, kId, false);
  EXPECT_FALSE(defaults.boolValue(std::string("mountWhen.signIn.") + kId).has_value());
  mounts.set(Moment::startUp, kId, true);
  EXPECT_EQ(defaults.boolValue(std::string("mountWhen.startUp.") + kId), true);
}

TEST_F(OnDemand, MountNowIsTakenOnce) {
  mounts.apply({true, false, true}, kId);
  EXPECT_EQ(defaults.boolValue(std::string("mountWhen.now.") + kId), true);
  EXPECT_FALSE(mounts.isOn(Moment::signIn, kId));
  EXPECT_TRUE(mounts.isOn(Moment::startUp, kId));
  EXPECT_TRUE(mounts.takeMountNow(kId));
  EXPECT_FALSE(defaults.boolValue(std::string("mountWhen.now.") + kId).has_value());
  EXPECT_FALSE(mounts.takeMountNow(kId));
  // A creation that did not choose it leaves no key.
  mounts.apply({false, true, false}, kId);
  EXPECT_FALSE(mounts.takeMountNow(kId));
  EXPECT_TRUE(mounts.isOn(Moment::signIn, kId));
  EXPECT_FALSE(mounts.isOn(Moment::startUp, kId));
}

TEST_F(OnDemand, OnlyTheFirstStartOfABootIsNew) {
  EXPECT_TRUE(mounts.isNewBoot(1700000000));
  EXPECT_EQ(defaults.int64Value(kBootSeenKey), 1700000000);
  EXPECT_FALSE(mounts.isNewBoot(1700000000));
  EXPECT_TRUE(mounts.isNewBoot(1700086400));  // the machine booted again
  EXPECT_FALSE(mounts.isNewBoot(1700086400));
  // No boot time: not new, and nothing stored.
  EXPECT_FALSE(mounts.isNewBoot(std::nullopt));
  EXPECT_EQ(defaults.int64Value(kBootSeenKey), 1700086400);
  // A removed or malformed record counts as new.
  ASSERT_TRUE(defaults.remove(kBootSeenKey));
  EXPECT_TRUE(mounts.isNewBoot(1700086400));
  ASSERT_TRUE(defaults.set(kBootSeenKey, std::string("1700086400")));
  EXPECT_TRUE(mounts.isNewBoot(1700086400));
  ASSERT_TRUE(defaults.set(kBootSeenKey, 1700086400.0));
  EXPECT_TRUE(mounts.isNewBoot(1700086400));
  EXPECT_FALSE(mounts.isNewBoot(1700086400));
}

TEST(BootTime, TheBtimeLineOfProcStat) {
  EXPECT_EQ(bootTimeOf("cpu  1 2 3\nintr 5\nbtime 1700000000\nprocesses 9\n"), 1700000000);
  EXPECT_EQ(bootTimeOf("btime 12"), 12);
  EXPECT_EQ(bootTimeOf("cpu 1\n"), std::nullopt);
  EXPECT_EQ(bootTimeOf("btime soon\n"), std::nullopt);
  EXPECT_EQ(bootTimeOf("xbtime 12\n"), std::nullopt);
  EXPECT_TRUE(thisBootTime().has_value());
}

}  // namespace
}  // namespace pelk::mounting
