/*
 * Checks the alias tables against the token tables and against themselves. Rows must name existing
 * tokens with equal values, colour and motion names must be unique within an area, and sample
 * lookups must give the token that the area means.
 */
#include "app/design/tokens/aliases.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace pelk::design {
namespace {

TEST(DesignTokenAliases, EveryAliasNamesATokenOfTheValuesItsAreaStates) {
  for (const auto& a : colourAliases()) {
    const ColourToken* t = findColour(a.token);
    // An assertion, since the next lines read through t; a missing token ends the test, leaving
    // later rows unchecked.
    ASSERT_NE(t, nullptr) << a.name << " -> " << a.token;
    EXPECT_EQ(t->light, a.light) << a.name << " -> " << a.token;
    EXPECT_EQ(t->dark, a.dark) << a.name << " -> " << a.token;
  }
  for (const auto& a : motionAliases()) {
    const MotionToken* t = findMotion(a.token);
    ASSERT_NE(t, nullptr) << a.name << " -> " << a.token;
    EXPECT_EQ(t->kind, a.kind) << a.name;
    // Only the numbers that belong to the kind are compared; the alias holds zeros in the others.
    if (a.kind == MotionKind::spring) {
      EXPECT_EQ(t->response, a.response) << a.name;
      EXPECT_EQ(t->damping, a.damping) << a.name;
    } else {
      EXPECT_EQ(t->x1, a.x1) << a.name;
      EXPECT_EQ(t->y1, a.y1) << a.name;
      EXPECT_EQ(t->x2, a.x2) << a.name;
      EXPECT_EQ(t->y2, a.y2) << a.name;
      EXPECT_EQ(t->seconds, a.seconds) << a.name;
    }
  }
  for (const auto& a : fontAliases()) {
    const FontToken* t = findFont(a.token);
    ASSERT_NE(t, nullptr) << a.name;
    EXPECT_EQ(t->size, a.size) << a.name;
    EXPECT_EQ(t->weight, a.weight) << a.name;
  }
}

TEST(DesignTokenAliases, OneNamePerAreaAndOneTokenPerName) {
  // insert() reports false for a pair already present. Colours and motions share this set, so an
  // area cannot give one name to both, which canonicalToken() would resolve to the colour.
  std::set<std::pair<Area, std::string>> seen;
  for (const auto& a : colourAliases()) EXPECT_TRUE(seen.insert({a.area, std::string(a.name)}).second) << a.name;
  for (const auto& a : motionAliases()) EXPECT_TRUE(seen.insert({a.area, std::string(a.name)}).second) << a.name;
  // Within one area two names never fold onto one token: each stated "a token of its own" stays one.
  std::set<std::pair<Area, std::string>> tokens;
  // Colour rows alone are held to this: teamAndShares may have "hairline" and "hairlineFaint"
  // because they name "edgeStrong" and "edge".
  for (const auto& a : colourAliases()) {
    EXPECT_TRUE(tokens.insert({a.area, std::string(a.token)}).second) << a.name << " -> " << a.token;
  }
}

// The same word means different tokens in different areas.
TEST(DesignTokenAliases, OneWordNamesTheTokenOfItsArea) {
  const struct {
    Area area;
    const char* name;
    const char* token;
  } cases[] = {
      {Area::mainWindowViews, "hairline", "edge"},
      {Area::settingsPages, "hairline", "edge"},
      {Area::creationAndUpdates, "hairline", "edge"},
      {Area::tray, "hairline", "edgeStrong"},
      {Area::teamAndShares, "hairline", "edgeStrong"},
      {Area::mainWindowViews, "quick", "motionDriveOnline"},
      {Area::mainWindowShell, "quick", "settle"},
      {Area::creationAndUpdates, "quick", "settle"},
      {Area::mainWindowViews, "keyInk", "accent"},
      {Area::mainWindowViews, "inkStrong", "focusColor"},
      {Area::settingsPages, "danger", "destructiveText"},
      {Area::accountAndStorage, "danger", "signalDanger"},
      {Area::mainWindowViews, "scrim", "mediaScrim"},
      {Area::creationAndUpdates, "scrim", "overlayScrim"},
  };
  for (const auto& c : cases) {
    auto t = canonicalToken(c.area, c.name);
    ASSERT_TRUE(t.has_value()) << c.name;
    EXPECT_EQ(*t, c.token) << c.name;
  }
  // Shows that the two meanings of "quick" above really differ, in duration.
  EXPECT_EQ(findMotion("motionDriveOnline")->seconds, 0.24);
  EXPECT_EQ(findMotion("settle")->seconds, 0.18);
  // The name exists for mainWindowViews, so this fails if a lookup ever ignores the area.
  EXPECT_FALSE(canonicalToken(Area::tray, "keyInk").has_value());
}

}  // namespace
}  // namespace pelk::design
