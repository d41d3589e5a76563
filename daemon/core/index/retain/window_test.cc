// The retention window read from PELKOS_RETAIN_DAYS: each value's seconds and the one line it
// writes, if any.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "daemon/core/index/retain/retain.h"
#include "testing/log_capture.h"

namespace pelk::retain {
namespace {

std::string refused(const std::string& value) {
  return "pelkos-core: PELKOS_RETAIN_DAYS=" + value +
         " is not a positive number of days; keeping the 30 day retention window";
}
std::string clamped(const std::string& value, uint64_t secs) {
  return "pelkos-core: PELKOS_RETAIN_DAYS=" + value + " is outside 3600 to 31536000 seconds; using " +
         std::to_string(secs) + " s instead";
}

TEST(RetentionWindow, EachSettingGivesItsSecondsAndItsLine) {
  struct Case {
    std::optional<std::string> value;
    uint64_t secs;
    std::string line;  // empty: nothing is written
  } cases[] = {
      {std::nullopt, 2592000, ""},
      {"30", 2592000, ""},
      {"0.5", 43200, ""},
      {" 7\t", 604800, ""},
      {"0.01", 3600, clamped("0.01", 3600)},
      {"400", 31536000, clamped("400", 31536000)},
      {"1e300", 31536000, clamped("1e300", 31536000)},
      {"-1", 2592000, refused("-1")},
      {"0", 2592000, refused("0")},
      {"abc", 2592000, refused("abc")},
      {"inf", 2592000, refused("inf")},
      {"nan", 2592000, refused("nan")},
      {" 2 days", 2592000, refused(" 2 days")},  // the value as read, untrimmed
      {"", 2592000, refused("")},
      {"0x10", 2592000, refused("0x10")},  // days are decimal
      {"\xff", 2592000, ""},               // not Unicode: as if unset
  };
  for (const Case& k : cases) {
    std::string what = k.value ? "\"" + *k.value + "\"" : "(unset)";
    testing::StderrCapture err;
    EXPECT_EQ(window_from_policy(k.value), k.secs) << what;
    auto lines = err.lines();
    if (k.line.empty()) {
      EXPECT_TRUE(lines.empty()) << what << ": " << err.text();
    } else {
      EXPECT_EQ(lines, std::vector<std::string>{k.line}) << what;
    }
  }
}

}  // namespace
}  // namespace pelk::retain
