/*
 * Checks parseRenderOptions by passing argument lists straight to it, with no drawing or files
 * involved. Two tests read accepted lines back field by field, for one picture and for several,
 * and the last pairs refused lines with their exact error sentences.
 */
#include "app/design/render/render_options.h"

#include <gtest/gtest.h>

namespace pelk::design {
namespace {

TEST(RenderOptions, ReadsEveryOption) {
  auto parsed = parseRenderOptions({"key.qml", "--out", "k.png", "--size", "120x40", "--scale", "2", "--appearance",
                                    "dark", "--set", "reduceTransparency=true", "--set", "interactionShown=Pressed"});
  // The error is fetched only when the assertion fails, and it then shows why the line was
  // refused. Stopping here also keeps the std::get below from throwing on the wrong alternative.
  ASSERT_TRUE(std::holds_alternative<RenderOptions>(parsed)) << std::get<std::string>(parsed);
  const auto& o = std::get<RenderOptions>(parsed);
  EXPECT_EQ(o.view, "key.qml");
  ASSERT_EQ(o.pictures.size(), 1u);
  EXPECT_EQ(o.pictures[0].out, "k.png");
  EXPECT_EQ(o.pictures[0].width, 120);
  EXPECT_EQ(o.pictures[0].height, 40);
  EXPECT_EQ(o.pictures[0].scale, 2);
  EXPECT_TRUE(o.pictures[0].dark);
  ASSERT_EQ(o.forced.size(), 2u);
  // The second entry shows that repeated --set options are kept in the order given.
  EXPECT_EQ(o.forced[1], (std::pair<std::string, std::string>("interactionShown", "Pressed")));

  // With neither option given, scale and appearance must come from the defaults in RenderPicture.
  auto plain = std::get<RenderOptions>(parseRenderOptions({"v.qml", "--out", "v.png"}));
  EXPECT_EQ(plain.pictures[0].scale, 1);
  EXPECT_FALSE(plain.pictures[0].dark);
}

// Options before the first --out hold for every picture; after an --out, for that picture alone.
TEST(RenderOptions, ReadsSeveralPicturesOfOneRun) {
  // b.png turns light for itself, and c.png must still come out dark, which shows that each
  // picture copies the shared options and not its neighbour's. The --size after c.png repeats
  // 90x30, so the check for equal sizes passes.
  auto parsed = parseRenderOptions({"v.qml", "--size", "90x30", "--scale", "2", "--appearance", "dark", "--out", "a.png",
                                    "--out", "b.png", "--appearance", "light", "--set", "reduceMotion=true", "--out",
                                    "c.png", "--size", "90x30"});
  ASSERT_TRUE(std::holds_alternative<RenderOptions>(parsed)) << std::get<std::string>(parsed);
  const auto& o = std::get<RenderOptions>(parsed);
  // Must stop the test on a mismatch, as the loop below indexes `expected` by the number of
  // pictures.
  ASSERT_EQ(o.pictures.size(), 3u);
  const struct {
    const char* out;
    bool dark;
  } expected[] = {{"a.png", true}, {"b.png", false}, {"c.png", true}};
  for (std::size_t i = 0; i < o.pictures.size(); ++i) {
    EXPECT_EQ(o.pictures[i].out, expected[i].out);
    EXPECT_EQ(o.pictures[i].dark, expected[i].dark) << expected[i].out;
    EXPECT_EQ(o.pictures[i].width, 90);
    EXPECT_EQ(o.pictures[i].height, 30);
    EXPECT_EQ(o.pictures[i].scale, 2);
  }
  // Though given after b.png, the --set lands in the one list for the run, not in a picture.
  ASSERT_EQ(o.forced.size(), 1u);
}

TEST(RenderOptions, RefusesWhatItCannotDraw) {
  // Each row should break a single rule, since parsing stops at the first error. In "0x10" the
  // width parses but is not above zero; in "10x" the height is empty. In the last row a.png is
  // 10x10 while b.png keeps the default 320x200.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--out", "a.png"}, "name the QML view to draw"},
      {{"v.qml"}, "name the PNG to write with --out"},
      {{"v.qml", "--out", "a.png", "--scale", "3"}, "--scale is 1 or 2"},
      {{"v.qml", "--out", "a.png", "--size", "0x10"}, "--size takes WIDTHxHEIGHT in whole points, such as 320x200"},
      {{"v.qml", "--out", "a.png", "--size", "10x"}, "--size takes WIDTHxHEIGHT in whole points, such as 320x200"},
      {{"v.qml", "--out", "a.png", "--appearance", "dim"}, "--appearance is light or dark"},
      {{"v.qml", "--out", "a.png", "--set", "=x"}, "--set takes NAME=VALUE, such as reduceTransparency=true"},
      {{"v.qml", "w.qml", "--out", "a.png"}, "only one view is drawn at a time"},
      {{"v.qml", "--out"}, "--out needs a file name"},
      {{"v.qml", "--out", "a.png", "--bright"}, "unknown option --bright"},
      // The scale is the process's own, and a resized view may lay out apart from a fresh one.
      {{"v.qml", "--out", "a.png", "--out", "b.png", "--scale", "2"}, "the pictures of one run share their size and scale"},
      {{"v.qml", "--out", "a.png", "--size", "10x10", "--out", "b.png"},
       "the pictures of one run share their size and scale"},
  };
  for (const auto& c : cases) {
    auto parsed = parseRenderOptions(c.args);
    // Prints the expected sentence, which tells the rows apart when a line is wrongly accepted.
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.error;
    EXPECT_EQ(std::get<std::string>(parsed), c.error);
  }
}

}  // namespace
}  // namespace pelk::design
