/*
 * Checks the guesses by kind against an empty map, then that an entry replaces the guess for the
 * item with its id and no other.
 */
#include "app/views/mosaic/model/tile_aspect.h"

#include <gtest/gtest.h>

#include "app/models/items/testing/testing_items.h"

namespace pelk::app::views {
namespace {

using testing::fileItem;
using testing::folderItem;

TEST(TileAspect, WithoutAShapeTheKindIsGuessed) {
  struct Case {
    MWItem item;
    double aspect;
  };
  const Case cases[] = {
      {folderItem(1, "Takes"), 1},
      {folderItem(2, "Takes.mov"), 1},  // a folder whatever its name
      {fileItem(3, "IMG_0001.JPG"), 1.5},
      {fileItem(4, "Intro.mov"), 16.0 / 9.0},
      {fileItem(5, "Mix.wav"), 16.0 / 9.0},
      {fileItem(6, "Script.pdf"), 16.0 / 9.0},
      {fileItem(7, "README"), 16.0 / 9.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(tileAspect(c.item, {}), c.aspect) << c.item.name;
  // Exact equality, stricter than the loop's comparison, which lets the last few bits differ.
  EXPECT_EQ(tileAspect(fileItem(4, "Intro.mov"), {}), 1.7777777777777777);
}

TEST(TileAspect, AnEntryWinsOverTheKindAndOnlyForItsOwnItem) {
  // Item 3 has no entry, so it still gets 1.5 although other ids are in the map; item 1 shows an
  // entry overriding the folder's square.
  const MWShapes shapes = {{6, MWShape{0.75, std::nullopt}}, {1, MWShape{2.0, 12.0}}, {4, MWShape{0.5625, 3.0}}};
  EXPECT_EQ(tileAspect(fileItem(6, "Script.pdf"), shapes), 0.75);
  EXPECT_EQ(tileAspect(folderItem(1, "Takes"), shapes), 2.0);
  EXPECT_EQ(tileAspect(fileItem(4, "Intro.mov"), shapes), 0.5625);
  EXPECT_EQ(tileAspect(fileItem(3, "IMG_0001.JPG"), shapes), 1.5);
}

}  // namespace
}  // namespace pelk::app::views
