/*
 * Runs givenDeviceName over a table of values; white space inside a name must stay while that
 * around it goes.
 */
#include "platform/device_name.h"

#include <gtest/gtest.h>

namespace pelk::platform {
namespace {

TEST(DeviceName, AGivenNameStandsOnlyWhenItHoldsMoreThanWhiteSpace) {
  struct Case {
    const char* value;
    std::optional<std::string> given;
  };
  const Case cases[] = {
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {" \t\n", std::nullopt},
      {"vm (second)", "vm (second)"},
      {"  vm (second) ", "vm (second)"},
  };
  // Streaming a null char pointer is undefined, so the unset case prints a word instead.
  for (const Case& c : cases) EXPECT_EQ(givenDeviceName(c.value), c.given) << (c.value ? c.value : "(unset)");
}

}  // namespace
}  // namespace pelk::platform
