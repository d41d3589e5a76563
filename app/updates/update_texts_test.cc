/*
 * Checks the wording of blockers, durations, banners and summaries, mostly by tables that pair a
 * value with its exact text. The expected strings are written out in full, except for one time
 * left that is built with the shared span helper, whose own words are then checked separately.
 * Boundary values are chosen to tell rounding up, rounding to nearest and cutting apart.
 */
#include "app/updates/update_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/design/labels/time_span.h"

namespace pelk::app::updates {
namespace {

TEST(UpdateTextsTest, BlockersSayWhatTheyWaitOn) {
  // A SavingBlocker is filled in the order file, drive, fraction, seconds left. 3,700 s is 61.67
  // minutes, rounded up to 62, which is the 3,720 s given to the helper. 0.125 times 100 is
  // exactly 12.5, a true half, so the case does not hang on binary error.
  const struct {
    const char* name;
    UpdateBlocker blocker;
    std::string title;
    std::string detail;
  } cases[] = {
      {"nothing known", SavingBlocker{}, "A file is still saving", "It lands on its own"},
      {"Team, 0.4, 3,700 s", SavingBlocker{"plan.key", "Team", 0.4, 3700.0}, "Saving plan.key",
       "Team, 40%, about " + design::shortSpanText(3720) + " left"},
      {"half a percent rounds away from zero", SavingBlocker{std::nullopt, std::nullopt, 0.125, std::nullopt},
       "A file is still saving", "13%"},
      {"under a minute left", SavingBlocker{"a.txt", std::nullopt, std::nullopt, 30.0}, "Saving a.txt",
       "about under a minute left"},
      {"a holder on a drive", HoldingBlocker{"tail", "notes.txt", "Team"}, "tail has notes.txt open",
       "Team, Save and close it to go on"},
      {"a holder without one", HoldingBlocker{"tail", "notes.txt", std::nullopt}, "tail has notes.txt open",
       "Save and close it to go on"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(blockerTitle(c.blocker), c.title);
    EXPECT_EQ(blockerDetail(c.blocker), c.detail);
  }
  // Pins the words the table borrowed from the helper; otherwise a change in them would alter both
  // sides alike and go unnoticed.
  EXPECT_EQ(design::shortSpanText(3720), "1 hr, 2 min");
  // An absent drive keeps its place between the bars, so the later parts do not move up.
  EXPECT_EQ(blockerId(HoldingBlocker{"tail", "n.txt", std::nullopt}), "holding||tail|n.txt");
  EXPECT_EQ(blockerId(SavingBlocker{"f", "Team", 0.5, 1.0}), "saving|Team|f");
}

TEST(UpdateTextsTest, DurationsRoundUpToWholeMinutes) {
  // The minute limit is tested on the raw seconds; rounding up first would turn 59.9 into 1 min.
  EXPECT_EQ(durationText(59.9), "under a minute");
  EXPECT_EQ(durationText(std::numeric_limits<double>::infinity()), "under a minute");
  EXPECT_EQ(durationText(std::nan("")), "under a minute");
  EXPECT_EQ(durationText(60), "1 min");
  EXPECT_EQ(durationText(61), "2 min");
  // The extra second rounds up to one more minute, but the words stop at two units, so that minute
  // is not shown.
  EXPECT_EQ(durationText(2 * 86400 + 3 * 3600 + 1), "2 days, 3 hr");
}

TEST(UpdateTextsTest, TheBannerNamesEachSurface) {
  // The summary has two sentences so that the details below prove the cut after the first.
  UpdateOffer offer{"1.5", "Saves land faster. And more.", {}, std::nullopt};
  using K = UpdateSurface::Kind;
  const struct {
    const char* name;
    UpdateSurface surface;
    std::string title;
    std::string detail;
  } cases[] = {
      {"none", {}, "", ""},
      {"available", {K::available, offer}, "PELK DRIVE 1.5 is here", "Saves land faster"},
      {"an unarmed wait reads as available", {K::waiting, offer, {}, {}, {SavingBlocker{}}, false},
       "PELK DRIVE 1.5 is here", "Saves land faster"},
      {"armed", {K::waiting, offer, {}, {}, {SavingBlocker{}}, true}, "Waiting for a safe moment",
       "Installs as soon as your files are safe"},
      {"downloading, no fraction", {K::downloading, offer}, "Downloading 1.5", "Getting it ready"},
      {"0.999 is 99", {K::downloading, offer, 0.999}, "Downloading 1.5", "99%"},
      {"1 is 100", {K::downloading, offer, 1.0}, "Downloading 1.5", "100%"},
      // 0.29 × 100 is 28.999… in binary: the whole percent shown is still the one the fraction is.
      {"0.29 is 29", {K::downloading, offer, 0.29}, "Downloading 1.5", "29%"},
      {"with time left", {K::downloading, offer, 0.42, "3 min"}, "Downloading 1.5", "42%, about 3 min left"},
      {"installing", {K::installing, offer}, "Installing 1.5", "Your files aren't touched"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bannerTitle(c.surface), c.title);
    EXPECT_EQ(bannerDetail(c.surface), c.detail);
  }
}

TEST(UpdateTextsTest, TheFirstSentenceEndsAtAFullStopAndASpace) {
  // A full stop before a line break does not end the sentence, so "Line.\nBreak." loses only its
  // final stop.
  const struct {
    const char* summary;
    const char* want;
  } cases[] = {
      {"One. Two.", "One"},     {"Only one.", "Only one"}, {"No stop", "No stop"},
      {"", ""},                 {"Line.\nBreak.", "Line.\nBreak"}, {"v1.5 is out. Yes", "v1.5 is out"},
  };
  for (const auto& c : cases) EXPECT_EQ(firstSentence(c.summary), c.want) << c.summary;
  EXPECT_EQ(blockersNote(1), "We install the moment it's done. Your files aren't touched.");
  for (const size_t n : {0u, 2u, 3u})
    EXPECT_EQ(blockersNote(n), "We install the moment both are done. Your files aren't touched.") << n;
}

}  // namespace
}  // namespace pelk::app::updates
