/*
 * Checks the grouping, the titles, the target height and the column count with items made from
 * bare names, whose kind follows from the extension.
 */
#include "app/views/mosaic/model/mixed_sections.h"

#include <gtest/gtest.h>

#include "app/models/items/testing/testing_items.h"

namespace pelk::app::views {
namespace {

using testing::fileItem;
using testing::folderItem;

// A trailing slash makes a folder and is cut from its name. Ids count from 1, and names must not
// be empty, since back() is read.
std::vector<MWItem> named(const std::vector<std::string>& names) {
  std::vector<MWItem> items;
  for (const std::string& name : names) {
    const uint64_t id = items.size() + 1;
    items.push_back(name.back() == '/' ? folderItem(id, name.substr(0, name.size() - 1)) : fileItem(id, name));
  }
  return items;
}

TEST(MixedSections, EachGroupKeepsThePageOrder) {
  // A folder named like a clip is a folder; a name without a known extension is a file.
  const MixedSections s = mixedSections(named({"b.pdf", "Takes.mov/", "A.mov", "README", "Day 1/", "B.jpg", "a.wav"}));
  EXPECT_EQ(s.folders, (std::vector<size_t>{1, 4}));
  EXPECT_EQ(s.pictures, (std::vector<size_t>{2, 5}));
  EXPECT_EQ(s.files, (std::vector<size_t>{0, 3, 6}));
}

TEST(MixedSections, TitlesFollowWhatTheGroupsHold) {
  struct Case {
    std::vector<std::string> names;
    std::string pictures;
    std::string files;
  };
  // A title is compared only when its group has items, so "Clips" in the rows without pictures is
  // a filler that is never checked.
  const Case cases[] = {
      {{"A.mov", "B.MP4", "Docs/"}, "Clips", "Documents"},
      {{"A.jpg", "B.heic"}, "Stills", "Documents"},
      {{"A.mov", "B.jpg"}, "Media", "Documents"},
      {{"B.jpg", "A.mov"}, "Media", "Documents"},
      {{"Script.pdf", "Budget.xlsx", "Edit v3.fcpxml"}, "Clips", "Documents"},
      {{"Script.pdf", "Budget.xlsx", "Score.wav"}, "Clips", "Files"},
      {{"Script.pdf", "Cut.prproj"}, "Clips", "Files"},
      {{"Script.pdf", "README"}, "Clips", "Files"},
  };
  for (const Case& c : cases) {
    const MixedSections s = mixedSections(named(c.names));
    if (!s.pictures.empty()) {
      EXPECT_EQ(s.picturesTitle, c.pictures) << c.names.front();
    }
    if (!s.files.empty()) {
      EXPECT_EQ(s.filesTitle, c.files) << c.names.front();
    }
  }
}

TEST(MixedSections, AnEmptyPageHasNoGroups) {
  const MixedSections s = mixedSections({});
  EXPECT_TRUE(s.folders.empty() && s.pictures.empty() && s.files.empty());
}

TEST(MixedSections, TheTargetFollowsTheSettledWidthWhenThereIsOne) {
  // The live width of 1800 alone gives 288, as the next line shows, so 240 can only come from the
  // settled 1500. The numbers fit 0.16 of the width: 1503.125 gives 240.5, rounded to 241, while
  // 900 gives 160 and not 144.
  EXPECT_EQ(mixedTarget(1500, 1800), 240);
  EXPECT_EQ(mixedTarget(std::nullopt, 1800), 288);
  EXPECT_EQ(mixedTarget(std::nullopt, 900), 160);
  EXPECT_EQ(mixedTarget(1503.125, 600), 241);
}

TEST(MixedSections, AdaptiveColumnsAreAtLeastTheirMinimum) {
  struct Case {
    double width;
    int columns;
  };
  // n columns need n × 256 + (n − 1) × 8.
  const Case cases[] = {{0, 1}, {-5, 1}, {200, 1}, {519, 1}, {520, 2}, {783, 2}, {784, 3}, {1800, 6}};
  // The pairs 519 and 520, and 783 and 784, stand on either side of a step: three columns need 3 ×
  // 256 + 2 × 8 = 784.
  for (const Case& c : cases) EXPECT_EQ(adaptiveColumns(c.width, 256, 8), c.columns) << c.width;
}

}  // namespace
}  // namespace pelk::app::views
