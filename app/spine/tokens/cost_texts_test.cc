// The questions' cost and consequence lines, word for word.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/spine/tokens/cost_texts.h"

namespace pelk::spine {
namespace {

// Covers the edges of durationText: zero, singular and plural, a dropped third unit, a skipped
// zero unit and the inputs it will not name.
TEST(CostTexts, DurationsNameAtMostTwoUnitsInFull) {
  // In 2 days, 5 hours and 7 seconds, the seconds fall outside the two units. One day and 30
  // seconds gives just "1 day", because the second unit looked at is hours, which is zero, and the
  // loop does not go on to seconds.
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "0 seconds"},           {1, "1 second"},
      {100, "1 minute, 40 seconds"}, {3600, "1 hour"},
      {3661, "1 hour, 1 minute"}, {7200 + 59, "2 hours"},
      {86400 * 2 + 3600 * 5 + 7, "2 days, 5 hours"},
      {86400 + 30, "1 day"},       {-1, "an unknown time"},
      {std::nan(""), "an unknown time"}, {std::numeric_limits<double>::infinity(), "an unknown time"},
  };
  // The input is printed on failure, since several cases expect the same text.
  for (const auto& c : cases) EXPECT_EQ(durationText(c.seconds), c.text) << c.seconds;
}

// Turns the optional parts of the line on and off, and tries rates that must leave the download
// time out.
TEST(CostTexts, TheClearCacheLineSaysWhatIsFreedKeptAndHowLongItTakesBack) {
  const std::string comeBack = " Your files stay on the drive and download again when you open them";
  // The second row gives a speed and an age that must not show, because nothing is freed. In the
  // row with an age of 3 * 3600 + 59.6 seconds, rounding gives 10,860, which is 3 hours, 1 minute;
  // cutting the fraction off would give 10,859 and lose the minute. The 1000 bytes at 10e6 take
  // 0.0001 seconds, which is raised to 1.
  const struct {
    uint64_t freed, kept;
    bool up_to;
    std::optional<double> speed, age;
    std::string line;
  } cases[] = {
      {0, 0, false, std::nullopt, std::nullopt, "Frees 0 GB on this device."},
      {0, 2'000'000'000, true, 10e6, 5, "Frees up to 0 GB on this device, not the 2 GB you keep offline."},
      {1'500'000'000, 0, false, std::nullopt, std::nullopt, "Frees 1.5 GB on this device." + comeBack + "."},
      // 10,000,000 bytes a second is 80 Mbps; 1.5 GB at that rate is 150 s.
      {1'500'000'000, 0, false, 10e6, 3 * 3600 + 59.6,
       "Frees 1.5 GB on this device." + comeBack +
           ", about 2 minutes, 30 seconds at the 80 Mbps this device measured 3 hours, 1 minute ago."},
      // Rounded to a whole second, at least one.
      {1000, 0, false, 10e6, std::nullopt,
       "Frees 1 KB on this device." + comeBack + ", about 1 second at the 80 Mbps this device measured."},
      // A rate that is not finite, none at all, or one whose Mbps fits no whole number: no time.
      {1000, 0, false, std::numeric_limits<double>::infinity(), 1, "Frees 1 KB on this device." + comeBack + "."},
      {1000, 0, false, std::nan(""), 1, "Frees 1 KB on this device." + comeBack + "."},
      {1000, 0, false, 0.0, 1, "Frees 1 KB on this device." + comeBack + "."},
      {1000, 0, false, 1e300, 1, "Frees 1 KB on this device." + comeBack + "."},
  };
  for (const auto& c : cases) EXPECT_EQ(clearCacheCostLine(c.freed, c.kept, c.up_to, c.speed, c.age), c.line);
}

// Goes through the three kinds of probe. The drive's name shows only when the check could not
// tell.
TEST(CostTexts, TheEjectLineCountsOpenFilesOrSaysWhyItCannot) {
  EXPECT_EQ(ejectCostLine("Work", EjectProbe::some(1, "tail")),
            "1 open file on this drive, in tail. Ejecting now can lose whatever has not been saved.");
  EXPECT_EQ(ejectCostLine("Work", EjectProbe::some(2, "tail, vim")),
            "2 open files on this drive, in tail, vim. Ejecting now can lose whatever has not been saved.");
  EXPECT_EQ(ejectCostLine("Work", EjectProbe::unknown("the check did not answer within 2 seconds")),
            "Could not check what has Work open: the check did not answer within 2 seconds. Ejecting now interrupts "
            "anything still saving to it, and this device cannot tell you how many files that is.");
  EXPECT_EQ(ejectCostLine("Work", EjectProbe::none()), "");
}

// Compares whole sentences, because the spaces and blank lines between the joined pieces are part
// of what is shown.
TEST(CostTexts, RestartAndLeaveTexts) {
  const std::string body = " PELK DRIVE restarts the part of itself that talks to the cloud. Your drives stay in Files, "
                           "and for up to a minute uploads and downloads wait, then carry on.";
  // Zero owed and an empty suffix leave no trailing space behind.
  EXPECT_EQ(restartCostLine("To apply the new limit,", 0, ""), "To apply the new limit," + body);
  // 2,500,000 bytes is 2.5 MB in decimal units. The owed sentence goes between the fixed body and
  // the suffix.
  EXPECT_EQ(restartCostLine("Restart?", 2'500'000, "Go on?"),
            "Restart?" + body + " 2.5 MB saved on this device hasn't uploaded yet. It stays on this device through the "
                                "restart and uploads once it's back. Go on?");
  const std::string link = restartCloudLinkText(std::nullopt);
  EXPECT_EQ(link,
            "This restarts the part of PELK DRIVE that talks to the cloud. Your drives stay in Files and nothing is "
            "ejected.\n\nFor up to a minute, downloads and uploads pause and show as waiting in Transfers, then pick "
            "up where they stopped. Files already on this device stay on this device.\n\nUse it when a drive stops "
            "responding, or nothing in Transfers has moved for a few minutes. A download that drops for a moment tries "
            "again on its own, so most days you will not need this.");
  // Searches for a stretch that spans both joins, so the test fixes where the owed sentence sits
  // and not just that it is there.
  EXPECT_NE(restartCloudLinkText("3 GB").find("this device. That includes 3 GB saved here and not uploaded yet, which "
                                              "uploads once it is back.\n\nUse it"),
            std::string::npos);

  // Nothing owed gives nullopt and not an empty string, for a sign-out and a revoke alike.
  EXPECT_EQ(leaveOutcomeText(0, false), std::nullopt);
  EXPECT_EQ(leaveOutcomeText(0, true), std::nullopt);
  EXPECT_EQ(leaveOutcomeText(4'000'000'000, false),
            "You're signed out, and your files weren't touched. 4 GB saved on this device hadn't uploaded yet. It "
            "stays here, on this device only, and uploads when you sign in here again.");
  // One below the 1000 that the clear-cache test expects as "1 KB", so the count is still given in
  // bytes.
  EXPECT_EQ(leaveOutcomeText(999, true),
            "This device is revoked, and your files weren't touched. 999 bytes saved on this device hadn't uploaded "
            "yet. It stays here, on this device only, and cannot upload while this device is revoked.");
}

}  // namespace
}  // namespace pelk::spine
