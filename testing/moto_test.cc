#include "testing/moto.h"

#include <gtest/gtest.h>

namespace pelk::testing {
namespace {

TEST(MotoServer, StartsServesAndStops) {
  std::string why;
  int port = 0;
  {
    auto moto = MotoServer::start(&why);
    ASSERT_NE(moto, nullptr) << why;
    port = moto->port();
    ASSERT_TRUE(moto->create_bucket("pelk-test", &why)) << why;
    EXPECT_EQ(http_status(port, "GET", "/pelk-test?list-type=2"), 200);
    EXPECT_EQ(http_status(port, "GET", "/no-such-bucket?list-type=2"), 404);
  }
  EXPECT_EQ(http_status(port, "GET", "/", 500), -1);
}

}  // namespace
}  // namespace pelk::testing
