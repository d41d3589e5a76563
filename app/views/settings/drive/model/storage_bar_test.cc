// The storage bar's figures from a drive's snapshot, the segment widths, the marker's place, the
// limit a pointer or an arrow gives, and what the bar says.
#include <gtest/gtest.h>

#include "app/views/settings/drive/model/disk_lines.h"
#include "app/views/settings/drive/model/storage_bar_rules.h"
#include "app/views/settings/drive/model/storage_model.h"

namespace pelk::app::views {
namespace {

constexpr uint64_t GB = 1000000000;

// In every row used, free, kept and waiting add up to 550 GB, so a capacity of 1000 GB leaves 450
// GB as other files. A limit of 250 GB over a cache of 100 GB gives 150 GB of headroom, taken out
// of the free 400 GB. A limit of 900 GB would give 800 GB, but headroom stops at the 400 GB that
// are free.
TEST(StorageModel, FromADrivesSnapshot) {
  const DiskChoice big{"Home", 0, true, true, uint64_t{1000 * GB}, std::string("/home")};
  // Used as the location beside a default disk of known capacity, it holds that the default's
  // capacity is not borrowed: other files stay 0.
  const DiskChoice unknown{"Home", 0, true, true, std::nullopt, std::nullopt};
  // A capacity of 10 GB is below the sum of 550 GB, so other files must come out as 0 and not as a
  // wrapped subtraction.
  const DiskChoice small{"Home", 0, true, true, uint64_t{10 * GB}, std::nullopt};
  const struct {
    const char* name;
    std::optional<DiskChoice> location;
    DiskChoice appDefault;
    std::optional<uint64_t> limit;
    StorageModel model;
  } cases[] = {
      // used 100, free 400, kept 30, waiting 20 (GB) in every case.
      {"no limit, the location's capacity", big, unknown, std::nullopt,
       {30 * GB, 20 * GB, 100 * GB, 0, 450 * GB, 400 * GB, std::nullopt}},
      {"no location: the default disk's capacity", std::nullopt, big, std::nullopt,
       {30 * GB, 20 * GB, 100 * GB, 0, 450 * GB, 400 * GB, std::nullopt}},
      {"capacity unknown", unknown, big, std::nullopt,
       {30 * GB, 20 * GB, 100 * GB, 0, 0, 400 * GB, std::nullopt}},
      {"capacity not above the sum", small, big, std::nullopt,
       {30 * GB, 20 * GB, 100 * GB, 0, 0, 400 * GB, std::nullopt}},
      {"a limit above the cache: headroom", big, unknown, 250 * GB,
       {30 * GB, 20 * GB, 100 * GB, 150 * GB, 450 * GB, 250 * GB, 250 * GB}},
      {"a limit equal to the cache: no headroom", big, unknown, 100 * GB,
       {30 * GB, 20 * GB, 100 * GB, 0, 450 * GB, 400 * GB, 100 * GB}},
      {"a limit beyond the cache and all free space", big, unknown, 900 * GB,
       {30 * GB, 20 * GB, 100 * GB, 400 * GB, 450 * GB, 0, 900 * GB}},
      {"a limit below the cache", big, unknown, 40 * GB,
       {30 * GB, 20 * GB, 100 * GB, 0, 450 * GB, 400 * GB, 40 * GB}},
  };
  for (const auto& c : cases) {
    DriveSettings d;
    d.used = 100 * GB;
    d.free = 400 * GB;
    d.keptOffline = 30 * GB;
    d.waitingBytes = 20 * GB;
    d.location = c.location;
    d.appDefault = c.appDefault;
    EXPECT_EQ(StorageModel::fromDrive(d, c.limit), c.model) << c.name;
  }
}

TEST(SegmentWidths, InProportionWithTinySegmentsRaised) {
  const struct {
    const char* name;
    std::vector<uint64_t> figures;
    double width;
    std::vector<double> widths;
  } cases[] = {
      {"no figures", {}, 100, {}},
      {"all zero", {0, 0, 0, 0, 0, 0}, 100, {0, 0, 0, 0, 0, 0}},
      {"no room", {1, 2, 3, 0, 0, 4}, 0, {0, 0, 0, 0, 0, 0}},
      {"less than no room", {1, 2, 3, 0, 0, 4}, -5, {0, 0, 0, 0, 0, 0}},
      {"in proportion", {10, 20, 30, 0, 0, 40}, 200, {20, 40, 60, 0, 0, 80}},
      {"a tiny figure raised to 4, the widest paying", {1, 0, 999, 0, 0, 0}, 100, {4, 0, 96, 0, 0, 0}},
      {"two raised: the widest pays both", {1, 1, 998, 0, 0, 0}, 100, {4, 4, 92, 0, 0, 0}},
      {"equal widest: the first pays", {500, 500, 1}, 1001, {497, 500, 4}},
      {"the widest cannot pay it all: never below 0", {1, 1, 1, 1, 1, 1}, 6, {0, 4, 4, 4, 4, 4}},
  };
  for (const auto& c : cases) {
    // Leaves out the least width, so the default of 4 applies.
    const std::vector<double> widths = segmentWidths(c.figures, c.width);
    // Stops the test on a wrong count, because the loop below indexes both lists.
    ASSERT_EQ(widths.size(), c.widths.size()) << c.name;
    for (std::size_t i = 0; i < widths.size(); ++i) EXPECT_NEAR(widths[i], c.widths[i], 1e-9) << c.name << " " << i;
  }
}

// The headroom's end is 10 + 20 + 100 + 50 = 180. A limit of 25 against a cache of 100 stands a
// quarter into the cache: 30 + 25 = 55. The all-zero row must take the other branch, as a share of
// an empty cache would divide by 0.
TEST(LimitPosition, AtTheHeadroomsEndOrInsideTheCache) {
  const std::vector<double> withHeadroom{10, 20, 100, 50, 0, 300};
  const std::vector<double> without{10, 20, 100, 0, 0, 350};
  const struct {
    const char* name;
    StorageModel model;
    std::vector<double> widths;
    std::optional<double> position;
  } cases[] = {
      {"no limit", {1, 1, 100, 0, 0, 1, std::nullopt}, without, std::nullopt},
      {"headroom: its end", {1, 1, 100, 50, 0, 1, 150}, withHeadroom, 180},
      {"cache above the limit: inside the cache", {1, 1, 100, 0, 0, 1, 25}, without, 55},
      {"limit equal to the cache: the cache's end", {1, 1, 100, 0, 0, 1, 100}, without, 130},
      {"all zero, with a limit", {0, 0, 0, 0, 0, 0, 10 * GB}, {0, 0, 0, 0, 0, 0}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(limitPosition(c.model, c.widths), c.position) << c.name;
}

// At 500 on a strip of 500 the marker would start at 498 and run past the end, so it starts at
// 496.
TEST(MarkerLeading, TwoBeforeTheLimitAndOnTheStrip) {
  const struct {
    double position, width, leading;
  } cases[] = {{250, 500, 248}, {0, 500, 0}, {1, 500, 0}, {500, 500, 496}, {499, 500, 496}, {900, 500, 496}};
  for (const auto& c : cases) EXPECT_EQ(markerLeading(c.position, c.width), c.leading) << c.position;
}

// A cache of 100 GB and 900 GB free on a strip 1000 wide: a point a GB.
TEST(GbAt, TensOfGBBetweenTenAndTheMaximum) {
  const StorageModel model{0, 0, 100 * GB, 0, 0, 900 * GB, std::nullopt};
  // Kept and waiting are 0 here, so the cache starts at x = 0 and the rows can give x as GB.
  const std::vector<double> widths = segmentWidths(barFigures(model), 1000);
  const struct {
    const char* name;
    double x;
    int64_t maxGB;
    int64_t gb;
  } cases[] = {
      {"left of the cache", -40, 500, 10},
      {"at the cache's start", 0, 500, 10},
      {"rounded down", 254, 500, 250},
      {"a half rounded away from zero", 255, 500, 260},
      {"far beyond the end", 5000, 500, 500},
      {"a maximum below 10", 300, 5, 10},
      {"a maximum below 10, at the start", 0, 5, 10},
      {"maximum 95: 90 below it", 94, 95, 90},
      {"maximum 95: then 95, never 100", 95, 95, 95},
      {"maximum 95: 10 at the start", 3, 95, 10},
  };
  // The limit passed in, 42, is no row's expected result, so a row that merely returned it would
  // fail.
  for (const auto& c : cases) EXPECT_EQ(gbAt(c.x, widths, model, c.maxGB, 42), c.gb) << c.name;
  EXPECT_EQ(gbAt(300, {0, 0, 0, 0, 0, 0}, StorageModel{}, 500, 42), 42) << "a bar without width leaves gb";
  // Kept offline and waiting stand left of the cache: the distance counts from the cache's start.
  const StorageModel withKept{100 * GB, 0, 100 * GB, 0, 0, 800 * GB, std::nullopt};
  // 100 GB kept offline take the first 100 points, so x = 150 is 50 points into the cache: 50 GB.
  EXPECT_EQ(gbAt(150, segmentWidths(barFigures(withKept), 1000), withKept, 500, 42), 50);
}

// A step is not rounded to tens: 15 + 10 gives 25. Only the bounds change a result, as when 15 -
// 10 = 5 becomes 10.
TEST(SteppedGB, TensWithinTheBounds) {
  const struct {
    int64_t gb, delta, maxGB, result;
  } cases[] = {
      {15, -10, 100, 10}, {15, 10, 100, 25}, {95, 10, 100, 100}, {100, 10, 100, 100},
      {10, -10, 100, 10}, {10, 10, 5, 10},   {-30, 10, 100, 10},
  };
  for (const auto& c : cases)
    EXPECT_EQ(steppedGB(c.gb, c.delta, c.maxGB), c.result) << c.gb << " " << c.delta << " " << c.maxGB;
}

TEST(StorageSummary, TheFiguresSpokenWithTheLimitWhenThereIsOne) {
  const StorageModel noLimit{3 * GB, 2 * GB, 40 * GB, 0, 500 * GB, 100 * GB, std::nullopt};
  EXPECT_EQ(storageSummary(noLimit, 50), "3 GB kept offline, 2 GB waiting to upload, 40 GB cache, 100 GB free");
  // Headroom 10 GB and free 90 GB are spoken as one figure, 100 GB free.
  const StorageModel limited{3 * GB, 2 * GB, 40 * GB, 10 * GB, 500 * GB, 90 * GB, 50 * GB};
  EXPECT_EQ(storageSummary(limited, 50),
            "3 GB kept offline, 2 GB waiting to upload, 40 GB cache, limit 50 GB, 100 GB free");
  // The spoken limit is the edited one passed in, not the model's 50 GB, so -20 reads as 0 bytes.
  EXPECT_EQ(storageSummary(limited, -20),
            "3 GB kept offline, 2 GB waiting to upload, 40 GB cache, limit 0 bytes, 100 GB free");
  EXPECT_EQ(limitTip(70), "Limit 70 GB");
  EXPECT_EQ(limitTip(-1), "Limit 0 bytes");
}

// Without a known total the "of" part is dropped, and a free count of 0 is still spoken.
TEST(DiskFreeLine, FreeAndOfTheTotalWhenKnown) {
  EXPECT_EQ(diskFreeLine({"Home", 12 * GB, true, true, uint64_t{500 * GB}, std::nullopt}), "12 GB free of 500 GB");
  EXPECT_EQ(diskFreeLine({"Home", 12 * GB, true, true, std::nullopt, std::nullopt}), "12 GB free");
  EXPECT_EQ(diskFreeLine({"Old", 0, false, false, std::nullopt, std::nullopt}), "0 bytes free");
}

}  // namespace
}  // namespace pelk::app::views
