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

// Two tests can be handed the same free port a moment apart. The server that binds it second
// exits, but until then the first one answers on the port; taking that answer for its own would
// give a test somebody else's store, which goes away when the other test ends.
TEST(MotoServer, AServerWhosePortIsTakenIsNotMistakenForTheOneThatHoldsIt) {
  std::string why;
  auto holder = MotoServer::start(&why);
  ASSERT_NE(holder, nullptr) << why;
  auto second = MotoServer::start_on(holder->port(), &why);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(why.find(std::to_string(holder->port())), std::string::npos) << why;
  EXPECT_TRUE(holder->create_bucket("still-served", &why)) << why;
}

}  // namespace
}  // namespace pelk::testing
