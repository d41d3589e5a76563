// The shared client is made over the suite's places: on the group container's "pelkos.sock" with a
// 30-second limit, and not at all when the container cannot be claimed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "app/spine/daemon/shared_client.h"
#include "testing/temp_dir.h"

namespace pelk::app {
namespace {

TEST(SharedDaemonClient, OverTheGroupContainer) {
  pelk::testing::TempDir home{"shared"};
  const auto places = platform::Places::for_home(home.path());
  auto client = makeSharedDaemonClient(places);
  ASSERT_TRUE(client);
  EXPECT_EQ(client->socketPath(), places.daemon_socket());
  EXPECT_EQ(client->seconds(), 30);
}

TEST(SharedDaemonClient, NoneWhenTheContainerCannotBeClaimed) {
  pelk::testing::TempDir home{"shared"};
  const auto places = platform::Places::for_home(home.path());
  ASSERT_TRUE(places.make_support().ok());
  // A link where the container should be is not claimed.
  ASSERT_EQ(::symlink(home.path().c_str(), places.group().c_str()), 0);
  EXPECT_FALSE(makeSharedDaemonClient(places));
}

}  // namespace
}  // namespace pelk::app
