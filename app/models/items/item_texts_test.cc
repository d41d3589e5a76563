// An item's state line, its poster key, when it was changed and how long a clip runs.
#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>
#include <limits>
#include <memory>
#include <thread>

#include "app/design/labels/testing/wall_clock.h"
#include "app/models/items/item_texts.h"
#include "app/models/items/mw_item.h"

namespace pelk::app::views {
namespace {

// Builds the item that the state and poster cases vary; its id 42 is the number the expected
// poster keys begin with.
MWItem file(Badge badge, std::optional<double> progress = std::nullopt) {
  MWItem i;
  i.id = 42;
  i.name = "A001.mov";
  i.badge = badge;
  i.progress = progress;
  return i;
}

// Percentages are cut, not rounded: 0.426 gives 42% and 0.999 gives 99%, so 100% appears only for
// a finished transfer.
TEST(StateText, EveryBadgeAndProgress) {
  MWItem studio = file(Badge::remoteUpload);
  studio.uploadingFrom = "Studio";
  // Copied from studio with the device name still set, so the differing text comes from isFolder
  // alone: a folder reads as uploading from another device.
  MWItem folder = studio;
  folder.isFolder = true;
  MWItem open = file(Badge::downloading, 0.5);
  // Given a badge and a progress that would otherwise read as Downloading, 50%, to show that the
  // presence line wins over both.
  open.openBy = OpenElsewhere{"Work", 42, OpenElsewhere::State::live, false, 1, "Ada Lovelace", "Studio", "/A001.mov"};
  const struct {
    MWItem item;
    const char* text;
  } cases[] = {
      {file(Badge::downloading, 0.426), "Downloading, 42%"},
      {file(Badge::downloading, 1.0), "Downloading, 100%"},
      {file(Badge::downloading), "Downloading"},
      {file(Badge::uploading, 0.999), "Uploading, 99%"},
      {file(Badge::keptOffline), "Kept offline"},
      {file(Badge::onThisMac), "On this device"},
      {file(Badge::onlineOnly), "Online only"},
      {file(Badge::failed), "Could not download"},
      {file(Badge::inUse), "In use"},
      {studio, "Uploading from Studio"},
      {file(Badge::remoteUpload), "Uploading from another device"},
      {folder, "Uploading from another device"},
      {open, "Open by Ada on Studio"},  // the presence line alone, even while downloading
      // A progress that is no finite number shows none; one beyond its range reads at the end.
      {file(Badge::downloading, std::nan("")), "Downloading"},
      {file(Badge::downloading, std::numeric_limits<double>::infinity()), "Downloading"},
      {file(Badge::downloading, -0.2), "Downloading, 0%"},
  };
  for (const auto& c : cases) EXPECT_EQ(stateText(c.item), c.text);
}

// The middle part is true for the kept-offline and uploading badges and false for online-only and
// downloading. With no extra the key still ends in its dash.
TEST(PosterKey, ChangesWithTheIdTheDeviceAndTheExtra) {
  EXPECT_EQ(posterKey(file(Badge::keptOffline), std::nullopt), "42-true-");
  EXPECT_EQ(posterKey(file(Badge::onlineOnly), std::nullopt), "42-false-");
  EXPECT_EQ(posterKey(file(Badge::uploading), std::string("wide")), "42-true-wide");
  EXPECT_EQ(posterKey(file(Badge::downloading), std::nullopt), "42-false-");
}

// 3599 and 3600 sit on either side of the change from mm:ss to h:mm:ss, and 1e19 is finite but too
// large for a 64-bit count of seconds.
TEST(DurationText, MinutesAndHours) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{-1, "00:00"},
               {std::nan(""), "00:00"},
               {std::numeric_limits<double>::infinity(), "00:00"},
               {-std::numeric_limits<double>::infinity(), "00:00"},
               {0, "00:00"},
               {59.9, "00:59"},
               {61, "01:01"},
               {3599, "59:59"},
               {3600, "1:00:00"},
               {3661, "1:01:01"},
               {43509, "12:05:09"},
               {1e19, "00:00"}};
  // The input is printed on failure because many cases share the text 00:00.
  for (const auto& c : cases) EXPECT_EQ(durationText(c.seconds), c.text) << c.seconds;
}

constexpr auto at = design::testing::wallClock;

TEST(ModifiedText, TodayOrTheDateInTheProcesssTimeZone) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("de_DE"), status);  // the texts stay English
  for (const char* zone : {"America/New_York", "Asia/Tokyo"}) {
    // adoptDefault takes ownership of the zone, so nothing here deletes it.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(zone));
    // Made inside the loop, after the zone is set, because the same wall-clock reading is a
    // different moment in each zone. Half past midnight puts the previous day only minutes away,
    // so a test by elapsed hours would fail where one by calendar day passes.
    const int64_t now = at(2025, 3, 3, 0, 30);
    EXPECT_EQ(modifiedText(at(2025, 3, 3, 0, 10), now), "Today, 12:10 AM") << zone;
    EXPECT_EQ(modifiedText(at(2025, 3, 2, 15, 7), now), "Mar 2, 3:07 PM") << zone;
    EXPECT_EQ(modifiedText(at(2025, 3, 2, 23, 59), now), "Mar 2, 11:59 PM") << zone;  // 31 minutes before, a day back
    EXPECT_EQ(modifiedText(at(2025, 3, 3, 15, 7), at(2025, 3, 3, 18, 0)), "Today, 3:07 PM") << zone;
    EXPECT_EQ(modifiedText(at(2023, 12, 25, 8, 0), now), "Dec 25, 8:00 AM") << zone;  // never the year
  }
  // One moment, two zones: 23:30 on March 2 in New York is already March 3 in Tokyo.
  icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("America/New_York"));
  // Both moments are fixed while New York is in force and stay the same numbers after the switch.
  // In Tokyo, 14 hours ahead on that date, they fall at 13:30 and 22:00 on March 3, hence the same
  // day.
  const int64_t lateEvening = at(2025, 3, 2, 23, 30);
  const int64_t nextMorning = at(2025, 3, 3, 8, 0);
  EXPECT_EQ(modifiedText(lateEvening, nextMorning), "Mar 2, 11:30 PM");
  icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Asia/Tokyo"));
  EXPECT_EQ(modifiedText(lateEvening, nextMorning), "Today, 1:30 PM");
  // Another thread makes its own formatters, in the zone in force.
  std::string there;
  // Joined before the text is read, since the thread writes to a local of this test.
  std::thread([&] { there = modifiedText(lateEvening, nextMorning); }).join();
  EXPECT_EQ(there, "Today, 1:30 PM");
}

}  // namespace
}  // namespace pelk::app::views
