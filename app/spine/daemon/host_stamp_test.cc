#include "app/spine/daemon/host_stamp.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/desktop/host_name.h"

namespace pelk::app {
namespace {

// A process reads the device's name once, so each case labels in a child of its own, started
// afresh with the environment the case sets ("threadsafe" runs the test again in a new process up
// to the case's statement).
TEST(HostStampDeathTest, TheLabelNamesTheDeviceAsItsRowAndEnrolmentDo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* value;                 // PELK_DEVICE_NAME; null: unset
    std::optional<std::string> named;  // the name the label begins with; none: the host's own
  };
  const Case cases[] = {
      {"ana-x1 (second)", "ana-x1 (second)"},
      {"  studio  ", "studio"},
      {" \t", std::nullopt},
      {"", std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    if (c.value) {
      ::setenv("PELK_DEVICE_NAME", c.value, 1);
    } else {
      ::unsetenv("PELK_DEVICE_NAME");
    }
    EXPECT_EXIT(
        {
          const std::string label = hostStamp();
          const std::string name = c.named.value_or(desktop::hostDisplayName());
          std::fprintf(stderr, "label \"%s\", device \"%s\"\n", label.c_str(), name.c_str());
          // The name, ", " and "yyyy-MM-dd HH.mm.ss".
          const bool named = label.rfind(name + ", ", 0) == 0 && label.size() == name.size() + 2 + 19;
          std::_Exit(named ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << (c.value ? c.value : "(unset)");
  }
}

}  // namespace
}  // namespace pelk::app
