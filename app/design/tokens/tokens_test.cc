/*
 * Pins the four token tables to fixed counts, end entries and sampled values, so a dropped, added
 * or rounded entry shows up as a failure. The first test walks the spans for their shape; the
 * others mostly go through the find functions, which also exercises lookup by exact name. Doubles
 * are compared with exact equality on purpose, because the tables promise the numbers as written.
 * The tests only read constant tables and share no state, so their order does not matter.
 */
#include "app/design/tokens/tokens.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pelk::design {
namespace {

TEST(DesignTokens, TablesHoldEveryTokenOnceInDeclarationOrder) {
  auto colours = colourTokens();
  // This assertion stops the test on a wrong size, so front() and back() below never run on an
  // empty span. Adding a colour means changing this number and, for a pair, the count of 80 as
  // well.
  ASSERT_EQ(colours.size(), 117u);
  std::size_t pairs = 0;
  std::set<std::string> names;
  for (const auto& c : colours) {
    // insert() reports false in its second member when the name is already in the set, which is
    // how a duplicate name is caught.
    EXPECT_TRUE(names.insert(std::string(c.name)).second) << c.name;
    if (c.kind == ColourKind::pair) {
      ++pairs;
    } else {
      EXPECT_EQ(c.light, c.dark) << c.name << " is fixed but differs between appearances";
    }
  }
  // 80 pairs out of 117 leave 37 fixed colours, so changing one token's kind fails here even when
  // the total stays the same.
  EXPECT_EQ(pairs, 80u);
  EXPECT_EQ(colours.front().name, "bg");
  EXPECT_EQ(colours.back().name, "chartLabel");
  // Drive colours: the left column of the table first, then the right.
  EXPECT_EQ(colours[findColour("driveDenim") - colours.data() + 1].name, "driveEmerald");
  // Subtracting data() turns the found pointer into an index, which works because findColour
  // answers an element of the same array that colourTokens() spans. Minus one then reads the entry
  // declared just before: drivePitch directly follows mediaScrim.
  EXPECT_EQ(colours[findColour("drivePitch") - colours.data() - 1].name, "mediaScrim");

  EXPECT_EQ(metricTokens().size(), 32u);
  EXPECT_EQ(metricTokens().front().name, "rRule");
  EXPECT_EQ(metricTokens().back().name, "gutter");
  EXPECT_EQ(fontTokens().size(), 6u);

  std::size_t curves = 0, springs = 0, durations = 0;
  for (const auto& m : motionTokens()) {
    // Each comparison adds 0 or 1, so a token raises exactly one of the three counters. The
    // expected totals 15, 11 and 6 make 32 motion tokens together.
    curves += m.kind == MotionKind::curve;
    springs += m.kind == MotionKind::spring;
    durations += m.kind == MotionKind::duration;
  }
  EXPECT_EQ(curves, 15u);
  EXPECT_EQ(springs, 11u);
  EXPECT_EQ(durations, 6u);
  EXPECT_EQ(motionTokens().front().name, "micro");
  EXPECT_EQ(motionTokens().back().name, "motionFocusTrace");
}

struct ColourCase {
  const char* name;
  ColourKind kind;
  Rgba light;
  Rgba dark;
};

// The values exactly as written; a component recomputed from 0-255 (250/255 = 0.98039...) fails.
TEST(DesignTokens, ColoursKeepTheirValuesAsWritten) {
  // The rows cover both kinds, and alpha is compared too: overlayGround has the same red, green
  // and blue as bg and differs from it only in alpha, 0 in light and 0.48 in dark.
  const ColourCase cases[] = {
      {"bg", ColourKind::pair, {0.9804, 0.9804, 0.9804, 1}, {0.0314, 0.0314, 0.0314, 1}},
      {"accent", ColourKind::pair, {0.0392, 0.0392, 0.0431, 1}, {1, 1, 1, 1}},
      {"accentInk", ColourKind::pair, {1, 1, 1, 1}, {0.0392, 0.0392, 0.0431, 1}},
      {"focusColor", ColourKind::pair, {0.0392, 0.0392, 0.0431, 1}, {1, 1, 1, 1}},
      {"overlayGround", ColourKind::pair, {0.9804, 0.9804, 0.9804, 0}, {0.0314, 0.0314, 0.0314, 0.48}},
      {"stateHover", ColourKind::pair, {0, 0, 0, 0.04}, {1, 1, 1, 0.05}},
      {"roleOwner", ColourKind::pair, {0.9451, 0.902, 0.8, 1}, {0.2392, 0.1961, 0.1098, 1}},
      {"activityInUse", ColourKind::fixed, {0, 0, 0, 1}, {0, 0, 0, 1}},
      {"transferLandingInk", ColourKind::fixed, {0, 0, 0, 1}, {0, 0, 0, 1}},
      {"mediaScrim", ColourKind::fixed, {0, 0, 0, 0.64}, {0, 0, 0, 0.64}},
      {"badgeRim", ColourKind::fixed, {1, 1, 1, 1}, {1, 1, 1, 1}},
      {"driveBlack", ColourKind::fixed, {0.1647, 0.1647, 0.1647, 1}, {0.1647, 0.1647, 0.1647, 1}},
      {"driveBabyBlue", ColourKind::fixed, {0.6627, 0.7961, 0.8784, 1}, {0.6627, 0.7961, 0.8784, 1}},
      {"chartSeq6", ColourKind::pair, {0.1333, 0.2196, 0.6039, 1}, {0.7882, 0.8353, 1, 1}},
  };
  for (const auto& c : cases) {
    const ColourToken* t = findColour(c.name);
    // Asserted rather than expected, because the next lines dereference the pointer.
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_EQ(t->kind, c.kind) << c.name;
    EXPECT_EQ(t->light, c.light) << c.name;
    EXPECT_EQ(t->dark, c.dark) << c.name;
  }
  // pick(true) must give the dark member and pick(false) the light one; bg has clearly different
  // values for the two, so swapped branches would fail.
  EXPECT_EQ(findColour("bg")->pick(true).r, 0.0314);
  EXPECT_EQ(findColour("bg")->pick(false).r, 0.9804);
  // Lookup is case-sensitive, and a miss is a null pointer rather than a nearest match.
  EXPECT_EQ(findColour("Bg"), nullptr);
}

// Equal values under different names are separate entries, not one token under two names.
TEST(DesignTokens, EqualValuesStaySeparateTokens) {
  const std::pair<const char*, const char*> colours[] = {
      {"bg", "surfaceSunken"}, {"surface", "surfaceRaised"}, {"ink", "residencyOnThisMac"},
      {"signalSuccess", "transferDone"}, {"accent", "focusColor"}};
  for (const auto& [a, b] : colours) {
    const ColourToken* x = findColour(a);
    const ColourToken* y = findColour(b);
    ASSERT_TRUE(x && y);
    // Comparing the pointers tells entries apart, while the two lines after it compare what they
    // hold. Merging two names into one entry would pass the value checks and fail only here.
    EXPECT_NE(x, y);
    EXPECT_EQ(x->light, y->light);
    EXPECT_EQ(x->dark, y->dark);
  }
  EXPECT_NE(findMetric("rControl"), findMetric("rButton"));
  EXPECT_EQ(findMetric("spaceXxl")->points, findMetric("gutter")->points);
  EXPECT_NE(findMotion("micro"), findMotion("motionHoverLift"));
}

TEST(DesignTokens, MetricsFontsAndMotionKeepTheirValues) {
  const std::pair<const char*, double> metrics[] = {
      {"capsule", 9999}, {"rButton", 8}, {"sizeSm", 28}, {"hitTarget", 24}, {"focusWidth", 2},
      {"focusOffset", 2}, {"bpXl", 1440}, {"contentMax", 880}, {"gutter", 32}};
  for (const auto& [name, value] : metrics) {
    ASSERT_NE(findMetric(name), nullptr) << name;
    EXPECT_EQ(findMetric(name)->points, value) << name;
  }

  // Tracking is the size times a factor; written as the product's rounded result.
  const FontToken* hero = findFont("hero");
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->size, 72);
  EXPECT_EQ(hero->weight, FontWeight::thin);
  // The factor here is -0.02: 72 times -0.02 is -1.44. Changing the size of a font token therefore
  // means writing a new tracking number too, since nothing in the table derives it.
  EXPECT_EQ(hero->tracking, -1.44);
  EXPECT_EQ(findFont("title")->tracking, -0.085);
  EXPECT_EQ(findFont("label")->tracking, 1.44);
  EXPECT_EQ(findFont("display")->weight, FontWeight::light);

  const MotionToken* reject = findMotion("motionCodeReject");
  ASSERT_NE(reject, nullptr);
  EXPECT_EQ(reject->kind, MotionKind::curve);
  // The y of a control point may lie outside 0 to 1, so the negative sign is part of the value and
  // must survive.
  EXPECT_EQ(reject->y2, -0.56);
  EXPECT_EQ(reject->seconds, 0.32);
  const MotionToken* celebrate = findMotion("motionCelebrate");
  EXPECT_EQ(celebrate->kind, MotionKind::spring);
  EXPECT_EQ(celebrate->response, 0.55);
  EXPECT_EQ(celebrate->damping, 0.62);
  // Zero is a real value for these names: the entry must exist with kind duration, which is
  // different from a name that is not found.
  for (const char* zero : {"motionFocusRingDuration", "motionCounterTickDuration", "motionDropTargetDuration"}) {
    EXPECT_EQ(findMotion(zero)->kind, MotionKind::duration) << zero;
    EXPECT_EQ(findMotion(zero)->seconds, 0) << zero;
  }
  // The table holds seconds, so 30 ms is written 0.03.
  EXPECT_EQ(findMotion("motionCodeRippleDuration")->seconds, 0.03);
  EXPECT_EQ(findMotion("motionSettleIn")->x1, 0.22);
}

}  // namespace
}  // namespace pelk::design
