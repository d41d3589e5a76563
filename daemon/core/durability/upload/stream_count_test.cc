// The stream count PELKOS_UPLOAD_STREAMS gives.
#include "daemon/core/durability/upload/stream_count.h"

#include <gtest/gtest.h>

#include "testing/log_capture.h"

namespace pelk::upload {
namespace {

TEST(StreamCount, OneToThirtyTwoFixesTheCountAnythingElseTunesFromEightWithOneLine) {
  struct Case {
    std::optional<std::string_view> value;
    StreamCount want;
    std::string line;
  };
  // Shared by the rejected values; an empty `line` in a case means that nothing may be logged.
  const std::string tail = " is not 1..=32; tuning the stream count instead";
  // Covers both ends of the range and the values just outside, white space, one and two plus
  // signs, trailing text, and a number too large for 64 bits. Unset and non-UTF-8 values fall back
  // without a line.
  const std::vector<Case> cases = {
      {"+4", {4, true}, ""},
      {" 32\n", {32, true}, ""},
      {"1", {1, true}, ""},
      {"0", {8, false}, "pelkos: PELKOS_UPLOAD_STREAMS=\"0\"" + tail},
      {"33", {8, false}, "pelkos: PELKOS_UPLOAD_STREAMS=\"33\"" + tail},
      {"4x", {8, false}, "pelkos: PELKOS_UPLOAD_STREAMS=\"4x\"" + tail},
      {"", {8, false}, "pelkos: PELKOS_UPLOAD_STREAMS=\"\"" + tail},
      {"++4", {8, false}, "pelkos: PELKOS_UPLOAD_STREAMS=\"++4\"" + tail},
      {"99999999999999999999999", {8, false}, "pelkos: PELKOS_UPLOAD_STREAMS=\"99999999999999999999999\"" + tail},
      {std::nullopt, {8, false}, ""},
      {"\xff", {8, false}, ""},
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps one case's line out of the next one's comparison.
    testing::StderrCapture cap;
    const std::string shown = c.value ? std::string(*c.value) : "(unset)";
    EXPECT_EQ(stream_count(c.value), c.want) << shown;
    // Compares the whole output, so a second line would fail as well.
    EXPECT_EQ(cap.text(), c.line.empty() ? "" : c.line + "\n") << shown;
  }
}

}  // namespace
}  // namespace pelk::upload
