/*
 * Checks the colour lookup and the word spelling against tables of names, and holds the lookup
 * against the full token list, so a "drive" token that driveColour can't reach fails here.
 */
#include "app/design/labels/drive_colour.h"

#include <gtest/gtest.h>

namespace pelk::design {
namespace {

TEST(DriveColour, FoldsCaseAndHyphensOnly) {
  const struct {
    const char* name;
    const char* token;  // nullptr: no colour
  } cases[] = {
      {"Pitch", "drivePitch"},          {"COBALT", "driveCobalt"},     {"burnt-copper", "driveBurntCopper"},
      {"Baby-Blue", "driveBabyBlue"},   {"black", "driveBlack"},       {"chalk", "driveChalk"},
      {"burnt copper", nullptr},        {"", nullptr},                 {" pitch", nullptr},
      {"turquoise", nullptr},
  };
  for (const auto& c : cases) {
    const ColourToken* t = driveColour(c.name);
    if (!c.token) {
      EXPECT_EQ(t, nullptr) << c.name;
    } else {
      ASSERT_NE(t, nullptr) << c.name;
      EXPECT_EQ(t->name, c.token);
      EXPECT_EQ(t->kind, ColourKind::fixed);
    }
  }
  // Every palette name reaches its own token.
  for (const auto& t : colourTokens()) {
    if (t.name.substr(0, 5) != "drive") continue;
    std::string name(t.name.substr(5));
    // Compares addresses, so the lookup must give the very element of colourTokens(), not an equal
    // copy. "driveBurntCopper" is looked up as "BurntCopper", which also exercises the case
    // folding.
    EXPECT_EQ(driveColour(name), &t) << name;
  }
}

// "BURNTCOPPER" shows that the word break comes from the token's capitals, not the input's;
// "sea-glass" is outside the palette, so its hyphen alone parts it.
TEST(DriveColour, WordsAsThePaletteSpellsThem) {
  const struct {
    const char* name;
    const char* words;
  } cases[] = {
      {"babygreen", "baby green"},     {"Pitch", "Pitch"},           {"Burnt-Copper", "Burnt Copper"},
      {"BURNTCOPPER", "BURNT COPPER"}, {"light-pink", "light pink"}, {"lightpink", "light pink"},
      {"cobalt", "cobalt"},            {"sea-glass", "sea glass"},   {"turquoise", "turquoise"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(driveColourWords(c.name), c.words) << c.name;
}

}  // namespace
}  // namespace pelk::design
