// The Storage page's limit slider over its stops, and what it writes about disks and drives.
#include <gtest/gtest.h>

#include <vector>

#include "app/views/settings/device/model/limit_stops_slider.h"
#include "app/views/settings/device/model/storage_page_lines.h"

namespace pelk::app::views {
namespace {

TEST(LimitSlider, ReadsTheHighestStopAtMostTheLimit) {
  const std::vector<int64_t> stops = {10, 20, 50};
  const struct {
    std::vector<int64_t> stops;
    int64_t limit, index;
  } cases[] = {
      // A limit between stops sits on the lower one (the value text still says the limit).
      {stops, 30, 1}, {stops, 10, 0}, {stops, 20, 1}, {stops, 50, 2}, {stops, 70, 2},
      // Under every stop, or no stops at all: the first position.
      {stops, 5, 0}, {{}, 30, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(stopIndex(c.stops, c.limit), c.index) << c.limit;
}

TEST(LimitSlider, SnapsToTheNearestStopHalvesAwayFromZeroWithinTheStops) {
  const std::vector<int64_t> stops = {1, 2, 5, 10, 20};
  const struct {
    double value;
    int64_t limit;
  } cases[] = {
      {2.5, 10}, {2.49, 5}, {0.5, 2}, {0, 1}, {-0.7, 1}, {4, 20}, {9.0, 20}, {3.5, 20},
  };
  for (const auto& c : cases) EXPECT_EQ(snap(stops, c.value, 7), c.limit) << c.value;
  // No stops: the limit in force stays.
  EXPECT_EQ(snap({}, 3.0, 7), 7);
}

TEST(LimitSlider, KeepsARangeEvenWithOneStopOrNone) {
  EXPECT_EQ(sliderTop(std::vector<int64_t>{}), 1);
  EXPECT_EQ(sliderTop(std::vector<int64_t>{30}), 1);
  EXPECT_EQ(sliderTop(std::vector<int64_t>{10, 20, 50}), 2);
}

DiskChoice disk(std::string name, bool internal, bool connected, uint64_t free = 12'000'000'000) {
  DiskChoice d;
  d.name = std::move(name);
  d.isInternal = internal;
  d.connected = connected;
  d.free = free;
  return d;
}

TEST(StoragePageLines, OnlyTheInternalDiskIsThisDevice) {
  EXPECT_EQ(diskText(disk("Home", true, true)), "Home (this device) \u00B7 12 GB free");
  EXPECT_EQ(diskText(disk("Backup", false, true)), "Backup \u00B7 12 GB free");
  // An internal disk whose name could not be read is called this device once, not twice.
  EXPECT_EQ(diskText(disk("this device", true, true)), "this device \u00B7 12 GB free");
  // A figure past the formatter's range is written as the largest it takes, not wrapped negative.
  EXPECT_EQ(diskText(disk("Huge", false, true, UINT64_MAX)).find("-"), std::string::npos);
}

TEST(StoragePageLines, AnAwayDefaultNamesThisDevicesOwnDiskAsOffered) {
  const DiskChoice away = disk("Travel", false, false);
  const struct {
    std::string home, caption;
  } cases[] = {
      {"Home", "New drives are offered Home instead until it\u2019s back. The default stays Travel."},
      {"nvme0n1p2", "New drives are offered nvme0n1p2 instead until it\u2019s back. The default stays Travel."},
      // Nothing readable: this device, never a made-up disk name.
      {"", "New drives are offered this device instead until it\u2019s back. The default stays Travel."},
  };
  for (const auto& c : cases) EXPECT_EQ(defaultDiskCaption(away, c.home), c.caption) << c.home;
  EXPECT_EQ(defaultDiskTitle(away), "Travel isn\u2019t connected");

  const DiskChoice here = disk("Home", true, true);
  EXPECT_EQ(defaultDiskTitle(here), "Home (this device) \u00B7 12 GB free");
  EXPECT_EQ(defaultDiskCaption(here, "Home"),
            "Drives you set up from now on keep their files here. Drives already set up don\u2019t move.");
}

TEST(StoragePageLines, LimitsAndDriveCaptions) {
  EXPECT_EQ(limitText(30), "30 GB");
  EXPECT_EQ(limitText(0), "0 bytes");
  EXPECT_EQ(driveLocationCaption("Backup", true), "Backup \u00B7 uses its own location");
  EXPECT_EQ(driveLocationCaption("", false), "Using the default");
}

}  // namespace
}  // namespace pelk::app::views
