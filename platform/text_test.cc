#include "platform/text.h"

#include <gtest/gtest.h>

namespace pelk::platform {
namespace {

TEST(DurationText, WritesTheLargestUnitWithAWholePart) {
  using namespace std::chrono;
  struct Case {
    nanoseconds d;
    const char* text;
  };
  for (const Case& c : {Case{milliseconds(1500), "1.5s"}, Case{milliseconds(250), "250ms"},
                        Case{milliseconds(15250), "15.25s"}, Case{nanoseconds(12040), "12.04µs"},
                        Case{nanoseconds(0), "0ns"}, Case{nanoseconds(-5), "0ns"}, Case{seconds(3), "3s"}}) {
    EXPECT_EQ(duration_text(c.d), c.text);
  }
}

}  // namespace
}  // namespace pelk::platform
