#include "app/design/render/render_options.h"

#include <gtest/gtest.h>

namespace pelk::design {
namespace {

TEST(RenderOptions, ReadsEveryOption) {
  auto parsed = parseRenderOptions({"key.qml", "--out", "k.png", "--size", "120x40", "--scale", "2", "--appearance",
                                    "dark", "--set", "reduceTransparency=true", "--set", "interactionShown=Pressed"});
  ASSERT_TRUE(std::holds_alternative<RenderOptions>(parsed)) << std::get<std::string>(parsed);
  const auto& o = std::get<RenderOptions>(parsed);
  EXPECT_EQ(o.view, "key.qml");
  EXPECT_EQ(o.out, "k.png");
  EXPECT_EQ(o.width, 120);
  EXPECT_EQ(o.height, 40);
  EXPECT_EQ(o.scale, 2);
  EXPECT_TRUE(o.dark);
  ASSERT_EQ(o.forced.size(), 2u);
  EXPECT_EQ(o.forced[1], (std::pair<std::string, std::string>("interactionShown", "Pressed")));

  auto plain = std::get<RenderOptions>(parseRenderOptions({"v.qml", "--out", "v.png"}));
  EXPECT_EQ(plain.scale, 1);
  EXPECT_FALSE(plain.dark);
}

TEST(RenderOptions, RefusesWhatItCannotDraw) {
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
  };
  for (const auto& c : cases) {
    auto parsed = parseRenderOptions(c.args);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.error;
    EXPECT_EQ(std::get<std::string>(parsed), c.error);
  }
}

}  // namespace
}  // namespace pelk::design
