/*
 * Checks duration_text and escape_controls against tables of inputs and exact expected texts.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelk::platform {
namespace {

TEST(DurationText, WritesTheLargestUnitWithAWholePart) {
  using namespace std::chrono;
  struct Case {
    nanoseconds d;
    const char* text;
  };
  // 12040 ns covers a fraction that needs a leading zero, and -5 ns a negative duration, which is
  // written as zero.
  for (const Case& c : {Case{milliseconds(1500), "1.5s"}, Case{milliseconds(250), "250ms"},
                        Case{milliseconds(15250), "15.25s"}, Case{nanoseconds(12040), "12.04µs"},
                        Case{nanoseconds(0), "0ns"}, Case{nanoseconds(-5), "0ns"}, Case{seconds(3), "3s"}}) {
    EXPECT_EQ(duration_text(c.d), c.text);
  }
}

TEST(EscapeControls, ControlBytesAreEscapedAndEverythingElseIsKept) {
  struct Case {
    // A std::string and not a char pointer, because one case holds a NUL in its middle and gives
    // its length, 9, explicitly.
    std::string text;
    std::string escaped;
  };
  for (const Case& c : std::vector<Case>{
           {"plain /Docs/caf\xc3\xa9 \"q\" \\ name", "plain /Docs/caf\xc3\xa9 \"q\" \\ name"},
           {"a\nb\rc\td", "a\\nb\\rc\\td"},
           {std::string("nul\0bell\a", 9), "nul\\x00bell\\x07"},
           {"\x1b[2K\x7f", "\\x1b[2K\\x7f"},
           {"", ""},
       }) {
    EXPECT_EQ(escape_controls(c.text), c.escaped);
  }
}

}  // namespace
}  // namespace pelk::platform
