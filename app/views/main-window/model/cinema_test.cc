// The player page in figures: the stage and control bar in windows wide, tall, with and without
// the inspector and smaller than the margins; the card for each way a clip cannot play; the title;
// the playhead, the seek and the clock, with durations not yet known.
#include "app/views/main-window/model/cinema_card.h"
#include "app/views/main-window/model/cinema_stage.h"
#include "app/views/main-window/model/playhead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pelk::app::views {
namespace {

// The expected stages are aggregates in the order the struct declares its fields: available,
// width, height, centreX, centreY, barWidth, barShift. Reordering those fields would shift the
// numbers without a compile error. In the row comments b is available and s is the height.
TEST(CinemaStage, SixteenByNineInTheWidthOrHeightLeft) {
  const struct {
    const char* what;
    double width, height;
    bool inspector;
    CinemaStage stage;
  } cases[] = {
      // b = 1248; s = min(640, 702) = 640, so the height decides.
      {"1280 x 800", 1280, 800, false, {1248, 640 * 16.0 / 9, 640, 640, 400, 696, 0}},
      // b = 912 -> 513 high; the bar's 70% (638.4) is under 696.
      {"1280 x 800 with the inspector", 1280, 800, true, {912, 912, 513, 472, 400, 638.4, 168}},
      // b = 928; s = min(440, 522) = 440.
      {"960 x 600", 960, 600, false, {928, 440 * 16.0 / 9, 440, 480, 300, 649.6, 0}},
      // A wide short window: b = 1888 and the height leaves 140, so the width is 248.9.
      {"1920 x 300", 1920, 300, false, {1888, 140 * 16.0 / 9, 140, 960, 150, 696, 0}},
      // A tall narrow window: b = 568, the width decides.
      {"600 x 1200", 600, 1200, false, {568, 568, 319.5, 300, 600, 397.6, 0}},
  };
  for (const auto& c : cases) {
    const CinemaStage got = CinemaStage::make(c.width, c.height, c.inspector);
    // The fields are compared one by one with a tolerance of a few units in the last place, since
    // 640 * 16.0 / 9 and height * (16.0 / 9.0) may round differently.
    EXPECT_DOUBLE_EQ(got.available, c.stage.available) << c.what;
    EXPECT_DOUBLE_EQ(got.width, c.stage.width) << c.what;
    EXPECT_DOUBLE_EQ(got.height, c.stage.height) << c.what;
    // Needs a height above 0, as 0 / 0 is not a number and would fail the comparison. Windows that
    // collapse to nothing therefore have their own test below.
    EXPECT_DOUBLE_EQ(got.width / got.height, 16.0 / 9) << c.what;
    EXPECT_DOUBLE_EQ(got.centreX, c.stage.centreX) << c.what;
    EXPECT_DOUBLE_EQ(got.centreY, c.stage.centreY) << c.what;
    EXPECT_DOUBLE_EQ(got.barWidth, c.stage.barWidth) << c.what;
    EXPECT_DOUBLE_EQ(got.barShift, c.stage.barShift) << c.what;
  }
}

TEST(CinemaStage, TheInspectorNarrowsTheStageAndShiftsTheBarByHalfItsColumn) {
  // Wide enough that the width decides both ways.
  const CinemaStage closed = CinemaStage::make(1400, 2000, false);
  // Available falls from 1400 - 32 = 1368 to 1032, which gives heights of 769.5 and 580.5. Both
  // stay under the 1840 that the page height allows, so the full 336 points show up in the width.
  // The centre moves from 700 to 532, half as far.
  const CinemaStage open = CinemaStage::make(1400, 2000, true);
  EXPECT_DOUBLE_EQ(closed.available - open.available, 336);
  EXPECT_DOUBLE_EQ(closed.width - open.width, 336);
  EXPECT_DOUBLE_EQ(closed.centreX - open.centreX, 168);
  EXPECT_DOUBLE_EQ(open.barShift - closed.barShift, 168);
}

// Each row drives at least one subtraction below zero: 20 - 32 = -12 for the sides, 100 - 160 =
// -60 for the chrome, and 300 - 32 - 336 = -68 with the inspector.
TEST(CinemaStage, AWindowSmallerThanItsMarginsGivesNothingNegative) {
  const struct {
    const char* what;
    double width, height;
    bool inspector;
  } cases[] = {
      {"narrower than the sides", 20, 800, false},
      {"lower than the chrome", 1280, 100, false},
      {"narrower than the inspector", 300, 800, true},
      {"no window at all", 0, 0, true},
  };
  for (const auto& c : cases) {
    const CinemaStage got = CinemaStage::make(c.width, c.height, c.inspector);
    EXPECT_EQ(got.width, 0) << c.what;
    EXPECT_EQ(got.height, 0) << c.what;
    // Only a lower bound, because these values need not collapse with the stage. At 1280 x 100 the
    // height and width are 0, yet available is still 1248 and the bar 696 wide.
    EXPECT_GE(got.available, 0) << c.what;
    EXPECT_GE(got.barWidth, 0) << c.what;
    EXPECT_GE(got.centreX, 0) << c.what;
    EXPECT_GE(got.centreY, 0) << c.what;
  }
}

// Builds the item behind the card rows. The uploader's name is set only with the remoteUpload
// badge, where the expected line takes it up as "Uploading from Ana’s studio".
MWItem clip(Badge badge, bool folder = false) {
  MWItem item;
  item.id = 7;
  item.name = "A001_C002.mov";
  item.isFolder = folder;
  item.badge = badge;
  if (badge == Badge::remoteUpload) item.uploadingFrom = "Ana’s studio";
  return item;
}

TEST(CinemaCard, WhyAClipCannotPlayHereAndTheWayOn) {
  using Key = CinemaCard::Key;
  const struct {
    const char* what;
    MWItem item;
    bool mounted;
    // In declaration order: headline, line, key, keySymbol, keyTitle, keyEnabled. The rows without
    // a key still expect true at the end, since that is the field's default and make leaves it
    // alone there.
    CinemaCard card;
  } cases[] = {
      {"another device still uploading it", clip(Badge::remoteUpload), true,
       {"A001_C002.mov is still uploading", "Uploading from Ana’s studio. It plays once the upload finishes.", Key::none,
        "", "", true}},
      {"still uploading, on a drive not mounted", clip(Badge::remoteUpload), false,
       {"A001_C002.mov is still uploading", "Uploading from Ana’s studio. It plays once the upload finishes.", Key::none,
        "", "", true}},
      {"in the cloud", clip(Badge::onlineOnly), true,
       {"A001_C002.mov is in the cloud", "Download to play keeps it on this device.", Key::download,
        "arrow.down.to.line", "Download to play", true}},
      {"downloading", clip(Badge::downloading), true,
       {"A001_C002.mov is in the cloud", "Download to play keeps it on this device.", Key::download,
        "arrow.down.to.line", "Downloading", false}},
      {"kept offline, not mounted", clip(Badge::keptOffline), false,
       {"A001_C002.mov is on this device", "Mount the drive to play it.", Key::mount, "externaldrive.badge.plus",
        "Mount to play", true}},
      {"on this device, not mounted", clip(Badge::onThisMac), false,
       {"A001_C002.mov is on this device", "Mount the drive to play it.", Key::mount, "externaldrive.badge.plus",
        "Mount to play", true}},
      {"uploading from here, not mounted", clip(Badge::uploading), false,
       {"A001_C002.mov is on this device", "Mount the drive to play it.", Key::mount, "externaldrive.badge.plus",
        "Mount to play", true}},
      {"in the cloud, not mounted", clip(Badge::onlineOnly), false,
       {"A001_C002.mov is in the cloud", "Mount the drive to play it.", Key::mount, "externaldrive.badge.plus",
        "Mount to play", true}},
      // A folder is never "still uploading": it falls to the mounted drive's card.
      {"a folder another device uploads", clip(Badge::remoteUpload, true), true,
       {"A001_C002.mov is in the cloud", "Download to play keeps it on this device.", Key::download,
        "arrow.down.to.line", "Download to play", true}},
  };
  // The defaulted operator== compares every field, so a symbol or title left over on a card that
  // has no key fails too.
  for (const auto& c : cases) EXPECT_EQ(CinemaCard::make(c.item, c.mounted), c.card) << c.what;
}

// The name is the only field that varies, so the rows differ by extension alone. An upper-case JPG
// still counts as a still, only the last extension goes (take.v2.mp4 keeps ".v2"), and a name
// without a dot stays whole.
TEST(CinemaCard, TheTitleDropsTheExtensionOfVideosAndStillsOnly) {
  const struct {
    const char* name;
    const char* title;
  } cases[] = {
      {"A001_C002.mov", "A001_C002 · Clips"},
      {"Frame 0412.JPG", "Frame 0412 · Clips"},
      {"Call sheet.pdf", "Call sheet.pdf · Clips"},
      {"Score mix.wav", "Score mix.wav · Clips"},
      {"take.v2.mp4", "take.v2 · Clips"},
      {"README", "README · Clips"},
  };
  for (const auto& c : cases) {
    MWItem item;
    item.name = c.name;
    EXPECT_EQ(cinemaTitle(item, "Clips"), c.title) << c.name;
  }
}

TEST(Playhead, FractionSeekAndClock) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    // Seconds and duration feed the fraction and the clock, while share and duration feed the
    // seek. The seek does not depend on the current time, so a row can have a current time that is
    // not a number and still seek to 30'000.
    double seconds, duration, share;
    double fraction;
    // In milliseconds: 0.75 of 60 s is 45'000, and half of 2.0005 s is 1000.25 ms, which becomes
    // 1'000. It is empty when the duration is 0, not a number or infinite, which keeps "cannot
    // seek" apart from a seek to 0.
    std::optional<int64_t> seek;
    // The clock does not clamp the current time as the fraction does: 12 s into a 10 s clip reads
    // 00:12 with the fraction held at 1. Hours appear only when needed, as 3723 s = 1 h 2 min 3 s
    // shows.
    const char* clock;
  } cases[] = {
      {"a quarter in", 15, 60, 0.75, 0.25, 45'000, "00:15 / 01:00"},
      {"an hour and more", 3723, 3723, 0.5, 1, 1'861'500, "1:02:03 / 1:02:03"},
      {"a share that rounds to the millisecond", 0, 2.0005, 0.5, 0, 1'000, "00:00 / 00:02"},
      {"a share past the end seeks to the end", 1, 10, 1.4, 0.1, 10'000, "00:01 / 00:10"},
      {"a share before the start seeks to it", 1, 10, -0.3, 0.1, 0, "00:01 / 00:10"},
      {"a time past the end stays at the end", 12, 10, 0.5, 1, 5'000, "00:12 / 00:10"},
      {"a duration not yet known", 3, 0, 0.5, 0, std::nullopt, "00:03 / 00:00"},
      {"a duration not a number", 3, kNaN, 0.5, 0, std::nullopt, "00:03 / 00:00"},
      {"an endless duration", 3, kInf, 0.5, 0, std::nullopt, "00:03 / 00:00"},
      {"a current time not a number", kNaN, 60, 0.5, 0, 30'000, "00:00 / 01:00"},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(playheadFraction(c.seconds, c.duration), c.fraction) << c.what;
    EXPECT_EQ(seekPosition(c.share, c.duration), c.seek) << c.what;
    EXPECT_EQ(clockText(c.seconds, c.duration), c.clock) << c.what;
  }
}

// The percentage is cut, not rounded: 0.759 gives 75, not 76. A fraction that is not a number
// reads as 0 percent.
TEST(Playhead, SpokenValueInWholePercent) {
  EXPECT_EQ(playheadValueText(0), "0 percent");
  EXPECT_EQ(playheadValueText(0.759), "75 percent");
  EXPECT_EQ(playheadValueText(1), "100 percent");
  EXPECT_EQ(playheadValueText(std::nan("")), "0 percent");
}

}  // namespace
}  // namespace pelk::app::views
