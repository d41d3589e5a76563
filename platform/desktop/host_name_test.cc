/*
 * Checks the choice between the names on plain values, then the cached name on the machine that
 * runs the test.
 */
#include "platform/desktop/host_name.h"

#include <gtest/gtest.h>

namespace pelk::desktop {
namespace {

TEST(HostName, ThePrettyNameWinsUnlessItIsBlank) {
  struct Case {
    std::optional<std::string> pretty, kernel;
    std::string shown;
  };
  const Case cases[] = {
      {"Ana's Laptop", "ana-x1", "Ana's Laptop"},
      {"  Studio  ", "studio", "Studio"},
      {" \t", "ana-x1", "ana-x1"},
      {std::nullopt, "ana-x1", "ana-x1"},
      {"", "", "This device"},
      {std::nullopt, std::nullopt, "This device"},
  };
  for (const Case& c : cases) EXPECT_EQ(hostDisplayNameFrom(c.pretty, c.kernel), c.shown);
}

TEST(HostName, ThisMachineHasOneAndItStays) {
  const std::string& first = hostDisplayName();
  EXPECT_FALSE(first.empty());
  // Comparing addresses, not text, shows that the second call returns the same stored string and
  // did not work out an equal one.
  EXPECT_EQ(&hostDisplayName(), &first);
}

}  // namespace
}  // namespace pelk::desktop
