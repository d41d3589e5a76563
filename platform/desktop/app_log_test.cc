/*
 * Pins the application log at two levels: the first test calls formatLogText directly, and the
 * second drives real loggers while a LogCapture collects their whole lines. The debug switch
 * belongs to the whole process, so the second test sets it before it logs and turns it off again
 * before it ends.
 */
#include "platform/desktop/app_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/desktop/testing/log_capture.h"

namespace pelk::desktop {
namespace {

// The text field already holds the result, because formatLogText runs while the table is being
// built; the loop only compares, and name tells which row failed.
struct FormatCase {
  const char* name;
  std::string text;
  std::string want;
};

TEST(AppLog, FormatsTheSentencesOfTheApplication) {
  const int64_t big = std::numeric_limits<int64_t>::max();
  // A private mark hides a number as well as a text, and a conversion with no argument or no
  // closing brace stays as written. Precision rounds as printf does: 12.345 under "%.1f" gives
  // "12.3".
  const FormatCase cases[] = {
      {"public text", formatLogText("%{public}s enabled but not loaded", {"com.omberlux.pelkos.daemon"}),
       "com.omberlux.pelkos.daemon enabled but not loaded"},
      {"private text", formatLogText("signed in as %{private}s (%{public}s)", {"ann@example.com", "org"}),
       "signed in as <private> (org)"},
      {"private number", formatLogText("code %{private}d", {42}), "code <private>"},
      {"plain s is public", formatLogText("%s / %@", {"a", "b"}), "a / b"},
      {"status and text", formatLogText("bootout %{public}s exited %d: %{public}s", {"L", -1, "No such file"}),
       "bootout L exited -1: No such file"},
      {"int64 extremes", formatLogText("%lld %ld", {big, std::numeric_limits<int64_t>::min()}),
       "9223372036854775807 -9223372036854775808"},
      {"unsigned", formatLogText("%{public}u of %zu", {3u, uint64_t{18446744073709551615ull}}),
       "3 of 18446744073709551615"},
      {"precision", formatLogText("%.1f GB free, %.3f s", {12.345, 0.5}), "12.3 GB free, 0.500 s"},
      {"percent", formatLogText("100%% done", {}), "100% done"},
      {"missing argument stays", formatLogText("%{public}s then %d", {"a"}), "a then %d"},
      {"extra arguments ignored", formatLogText("plain", {"x"}), "plain"},
      {"line breaks kept on one line", formatLogText("%{public}s", {"two\nlines\r"}), "two\\nlines\\r"},
      {"number through %s", formatLogText("%{public}s", {7}), "7"},
      {"unterminated mark", formatLogText("bad %{public", {"x"}), "bad %{public"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.want) << c.name;
}

TEST(AppLog, WritesOneLinePerCallWithCategoryAndLevel) {
  // Has to exist before the first logger call, or that line would be missing from capture.lines().
  testing::LogCapture capture;
  // Set outright, since PELK_APP_DEBUG in the test run's environment could otherwise let the
  // "hidden" line through.
  setDebugLines(false);
  AppLogger host = appLogger("host");
  host.log("%{public}s: no share password yet; the adapter has not started", "pelkOS");
  host.error("Mount failed: %{public}s", "it did not finish in 15s");
  appLogger("refusals").info("posted %d", 2);
  appLogger("eject").fault("x");
  host.debug("hidden");
  setDebugLines(true);
  host.debug("shown %{private}s", "secret");
  setDebugLines(false);

  // Six calls give five lines: the debug call made while the switch was off leaves nothing behind.
  std::vector<std::string> want = {
      "pelkDrive[host] default: pelkOS: no share password yet; the adapter has not started",
      "pelkDrive[host] error: Mount failed: it did not finish in 15s",
      "pelkDrive[refusals] info: posted 2",
      "pelkDrive[eject] fault: x",
      "pelkDrive[host] debug: shown <private>",
  };
  EXPECT_EQ(capture.lines(), want);
}

}  // namespace
}  // namespace pelk::desktop
