/*
 * Runs rewordForDisplay over a table of input and expected sentences and prints the input of a
 * pair that fails.
 */
#include <gtest/gtest.h>

#include "app/spine/daemon/daemon_words.h"

namespace pelk::app {
namespace {

TEST(DaemonWords, ADaemonSentenceReadsInTheApplicationsWords) {
  struct Case {
    std::string in;
    std::string shown;
  };
  // Pairs with equal sides pin down what must not change: "these Macs" matches none of the
  // patterns, "this Macintosh" fails the closing word boundary, and "this mac" fails on case.
  const std::vector<Case> cases = {
      {"Work: this Mac has not signed in", "Work: this device has not signed in"},
      {"another Mac is still uploading it", "another device is still uploading it"},
      {"this Mac's disk is full", "this device\u2019s disk is full"},
      {"PELK_GATEWAY_URL is unset, so other Macs' open projects show as unknown",
       "PELK_GATEWAY_URL is unset, so other computers\u2019 open projects show as unknown"},
      {"no other Mac reports a write handle on it", "no other computer reports a write handle on it"},
      {"or from a Mac that still holds a sealed copy", "or from a computer that still holds a sealed copy"},
      {"this Mac and another Mac, then this Mac again", "this device and another device, then this device again"},
      // Names a person gave and longer words keep their letters; only the daemon's phrases change.
      {"Studio Mac is still uploading it", "Studio Mac is still uploading it"},
      {"this Macintosh and these Macs", "this Macintosh and these Macs"},
      {"This Mac signed in. Another Mac did not.", "This device signed in. Another device did not."},
      {"this mac", "this mac"},
      {"Restart PELK Drive to go on", "Restart PELK DRIVE to go on"},
      {"can't, won't", "can\u2019t, won\u2019t"},
      {"", ""},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing pair.
  for (const Case& c : cases) EXPECT_EQ(rewordForDisplay(c.in), c.shown) << c.in;
}

}  // namespace
}  // namespace pelk::app
