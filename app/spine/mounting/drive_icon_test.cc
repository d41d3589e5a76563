/*
 * Checks the volume icon writer and the colour artwork that feeds it, using the real resources and
 * temporary folders. The icon file is walked chunk by chunk and each picture decoded, failures
 * must leave no files, and the QML provider's images are sampled for their colour. The DriveIcon
 * tests pass explicit places to the desktop function, while the DriveColourImages tests go through
 * the mounting functions.
 */
#include "platform/desktop/icons/drive_icon.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <utility>
#include <vector>

#include "app/spine/mounting/drive_colours.h"
#include "platform/desktop/mounted_shares.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::desktop {
namespace {

constexpr const char* kId = "01hzx3q9k7abcdefghjkmnpqrs";

// Reads four bytes, highest first, so 00 00 01 10 is 272. The cast to uint8_t comes first because
// a signed char of 0x80 or more would otherwise spread its sign into the upper bits. The caller
// makes sure that four bytes are there.
uint32_t be32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
         uint32_t(uint8_t(b[at + 3]));
}

TEST(DriveIcon, EightPngSizesFromTheColoursArt) {
  pelk::testing::TempDir dir;
  const std::string icons = dir.path() + "/icons";
  ASSERT_EQ(makeDriveIcon("cobalt", kId, {":/DriveColors/", icons}), std::nullopt);
  auto bytes = platform::read_file(icons + "/" + kId + ".icns");
  ASSERT_TRUE(bytes);
  ASSERT_GT(bytes->size(), 16u);
  EXPECT_EQ(bytes->substr(0, 4), "icns");
  // The length in the file's header counts the whole file, the header's own 8 bytes included.
  EXPECT_EQ(be32(*bytes, 4), bytes->size());
  // The order matters, since the loop expects the chunks in this sequence. Two types may share a
  // pixel size, as ic11 and icp5 do at 32.
  const std::pair<std::string, int> want[] = {{"icp4", 16}, {"ic11", 32}, {"icp5", 32}, {"ic12", 64},
                                              {"ic07", 128}, {"ic13", 256}, {"ic08", 256}, {"ic14", 512}};
  size_t at = 8;
  for (const auto& [type, pixels] : want) {
    ASSERT_LT(at + 8, bytes->size());
    EXPECT_EQ(bytes->substr(at, 4), type);
    const uint32_t length = be32(*bytes, at + 4);
    QImage image;
    // A chunk's length includes its 8-byte header, so the PNG takes length - 8 bytes and the next
    // chunk starts at at + length.
    ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(bytes->data() + at + 8), int(length - 8), "PNG"));
    EXPECT_EQ(image.width(), pixels) << type;
    EXPECT_EQ(image.height(), pixels) << type;
    at += length;
  }
  // Ending exactly at the file's size shows that nothing follows the eighth chunk.
  EXPECT_EQ(at, bytes->size());
  // Made again, the icon is replaced whole and nothing else is left in the folder.
  ASSERT_EQ(makeDriveIcon("pitch", kId, {":/DriveColors/", icons}), std::nullopt);
  EXPECT_EQ(folderNames(icons), std::vector<std::string>{std::string(kId) + ".icns"});
}

TEST(DriveIcon, FailuresLeaveNothingBehind) {
  pelk::testing::TempDir dir;
  const std::string icons = dir.path() + "/icons";
  EXPECT_EQ(makeDriveIcon("turquoise", kId, {":/DriveColors/", icons}), "no art for turquoise");
  EXPECT_EQ(makeDriveIcon("pitch", "../../etc", {":/DriveColors/", icons}), "not a drive id: ../../etc");
  EXPECT_EQ(makeDriveIcon("pitch", kId, {":/DriveColors/", std::nullopt}), "no app group container");
  // This lists the parent folder, so even "icons" itself must not have been created.
  EXPECT_TRUE(folderNames(dir.path()).empty());
}

}  // namespace
}  // namespace pelk::desktop

namespace pelk::mounting {
namespace {

TEST(DriveColourImages, TheApplicationsIconGoesToTheGroupContainer) {
  pelk::testing::TempDir home;
  auto places = desktop::AppPlaces::forHome(home.path());
  EXPECT_EQ(makeDriveIcon(places, "Burnt-Copper", "01hzx3q9k7abcdefghjkmnpqrs"), std::nullopt);
  EXPECT_TRUE(platform::read_file(places.shared().group() + "/icons/01hzx3q9k7abcdefghjkmnpqrs.icns").ok());
  // This sentence comes from the mounting function, which returns before it claims the group or
  // calls the desktop one.
  EXPECT_EQ(makeDriveIcon(places, "turquoise", "01hzx3q9k7abcdefghjkmnpqrs"), "no art for turquoise");
}

TEST(DriveColourImages, LoadedOnceAndDrawnInTheirColour) {
  auto first = driveColourImage("cobalt");
  auto second = driveColourImage("cobalt");
  ASSERT_TRUE(first && second);
  // Equal cache keys mean both images share the same pixel data; a second load would have had a
  // key of its own.
  EXPECT_EQ(first->cacheKey(), second->cacheKey());
  EXPECT_EQ(driveColourImage("turquoise"), std::nullopt);
  EXPECT_EQ(driveColourArtName("Burnt-Copper"), QString("burntcopper"));
  // What a picker's tip and a screen reader say: the palette's words, not its identifiers.
  for (const auto& [name, shown] : std::vector<std::pair<QString, QString>>{{"babyblue", "baby blue"},
                                                                             {"Burnt-Copper", "burnt copper"},
                                                                             {"lightpink", "light pink"},
                                                                             {"cobalt", "cobalt"},
                                                                             {"sea-glass", "sea glass"}}) {
    EXPECT_EQ(driveColourShownName(name), shown) << name.toStdString();
  }

  // The body's upper face, left of the emblem, is the colour lightened towards white.
  DriveColourImageProvider provider;
  QSize size;
  struct Case {
    const char* name;
    QColor near;
  };
  for (const Case& c : {Case{"pitch", QColor(75, 75, 75)}, Case{"cobalt", QColor(86, 128, 234)},
                        Case{"chalk", QColor(233, 228, 220)}}) {
    QImage image = provider.requestImage(c.name, &size, QSize());
    EXPECT_EQ(size, QSize(64, 64));
    ASSERT_EQ(image.size(), QSize(64, 64)) << c.name;
    // Pixel (14, 20) of 64 lies near (0.23, 0.32) in the unit square the artwork is drawn in. That
    // is inside the body, which starts at 0.08 across and 0.22 down, and clear of the emblem's
    // ring, whose outer left edge is near 0.36.
    const QColor got = image.pixelColor(14, 20);
    // A nearly opaque pixel shows that the sample hit the body and not the faint shadow or the
    // transparent surround.
    EXPECT_GT(got.alpha(), 240) << c.name;
    EXPECT_NEAR(got.red(), c.near.red(), 40) << c.name;
    EXPECT_NEAR(got.green(), c.near.green(), 40) << c.name;
    EXPECT_NEAR(got.blue(), c.near.blue(), 40) << c.name;
    EXPECT_EQ(provider.requestImage(c.name, &size, QSize(128, 128)).size(), QSize(128, 128));
  }
  EXPECT_TRUE(provider.requestImage("turquoise", &size, QSize()).isNull());
}

}  // namespace
}  // namespace pelk::mounting
