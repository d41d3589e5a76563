// The residency mark's look, label and tooltip for each badge, its settle rule, and the key cap
// texts of shortcuts.
#include "app/models/items/residency_mark.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/views/main-window/model/keyboard_shortcut.h"

namespace pelk::app::views {
namespace {

// Progress is held to 0 through 1 for a ring: 1.5 fills it, while -0.2, a missing value and NaN
// leave it empty. Kept offline is full whatever the progress, and a badge without a ring gets 0,
// as failed does with 0.5. Pausing greys an upload's ring but not a kept-offline one.
TEST(ResidencyMark, LookOfEachBadge) {
  const struct {
    Badge badge;
    std::optional<double> progress;
    bool paused;
    ResidencyMarkLook look;
  } cases[] = {
      {Badge::downloading, 0.25, false, {true, "arrow.down", "residencyDownloading", 0.25}},
      {Badge::keptOffline, 0.1, false, {true, "checkmark", "residencyKeptOffline", 1}},
      {Badge::keptOffline, std::nullopt, true, {true, "checkmark", "residencyKeptOffline", 1}},  // keeps its tint
      {Badge::uploading, 0.5, true, {true, "arrow.up", "ink3", 0.5}},                            // a paused ring greys
      {Badge::remoteUpload, 1.5, false, {true, "arrow.up", "transferUploading", 1}},
      {Badge::uploading, -0.2, false, {true, "arrow.up", "transferUploading", 0}},
      {Badge::downloading, std::nullopt, false, {true, "arrow.down", "residencyDownloading", 0}},
      {Badge::downloading, std::nan(""), false, {true, "arrow.down", "residencyDownloading", 0}},
      {Badge::failed, 0.5, true, {false, "exclamationmark.triangle", "transferFailed", 0}},
      {Badge::inUse, std::nullopt, false, {false, "lock", "ink", 0}},
      {Badge::onThisMac, std::nullopt, true, {false, "checkmark", "residencyOnThisMac", 0}},
      {Badge::onlineOnly, std::nullopt, false, {false, "cloud", "residencyOnlineOnly", 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(residencyMarkLook(c.badge, c.progress, c.paused), c.look) << badgeText(c.badge) << " " << c.paused;
  }
}

TEST(ResidencyMark, LabelAndTooltip) {
  const struct {
    Badge badge;
    std::optional<double> progress;
    const char* label;
    const char* help;
  } cases[] = {
      {Badge::downloading, 0.25, "Downloading, 25 percent", "Downloading, 25%"},
      {Badge::uploading, 1.5, "Uploading, 150 percent", "Uploading, 150%"},
      {Badge::uploading, -0.2, "Uploading, -20 percent", "Uploading, -20%"},
      {Badge::remoteUpload, 0.999, "Uploading from another device, 99 percent", "Uploading from another device, 99%"},
      {Badge::failed, std::nullopt, "Could not download", "Could not download"},
      {Badge::inUse, std::nullopt, "In use", "In use"},
      {Badge::keptOffline, std::nullopt, "Kept offline", "Kept offline"},
      {Badge::onThisMac, std::nullopt, "On this device", "On this device"},
      {Badge::onlineOnly, std::nullopt, "Online only", "Online only"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(residencyMarkLabel(c.badge, c.progress), c.label);
    EXPECT_EQ(residencyMarkHelp(c.badge, c.progress), c.help);
  }
}

// A settle is judged from the badge before and the badge after. The loops cover every ordered
// pair, including a badge to itself, which never settles.
TEST(ResidencyMark, SettlesOnlyWhereBytesLand) {
  for (Badge from : kAllBadges) {
    for (Badge to : kAllBadges) {
      // Kept offline settles from any other badge, on this device only from downloading or
      // uploading, and online only from the two badges it can give up bytes from. A remote upload
      // that turns into on this device therefore does not settle.
      const bool expected = (to == Badge::keptOffline && from != Badge::keptOffline) ||
                            (to == Badge::onThisMac && (from == Badge::downloading || from == Badge::uploading)) ||
                            (to == Badge::onlineOnly && (from == Badge::keptOffline || from == Badge::onThisMac));
      EXPECT_EQ(residencySettles(from, to), expected) << badgeText(from) << " to " << badgeText(to);
    }
  }
  EXPECT_TRUE(residencySettles(Badge::downloading, Badge::onThisMac));
  EXPECT_TRUE(residencySettles(Badge::uploading, Badge::keptOffline));
  EXPECT_FALSE(residencySettles(Badge::onlineOnly, Badge::onThisMac));
  EXPECT_FALSE(residencySettles(Badge::keptOffline, Badge::downloading));
}

// The label puts Ctrl first whatever order was parsed and raises a letter key: "Shift+Ctrl+k"
// becomes "Ctrl+Shift+K". In "Ctrl++" the last plus is the key itself.
TEST(KeyboardShortcut, KeyCapTexts) {
  const struct {
    const char* portable;
    const char* label;
  } cases[] = {
      {"Ctrl+O", "Ctrl+O"},           {"Ctrl+,", "Ctrl+,"},           {"Ctrl+Q", "Ctrl+Q"},
      {"Shift+Ctrl+k", "Ctrl+Shift+K"}, {"Alt+Ctrl+Space", "Ctrl+Alt+Space"}, {"Escape", "Esc"},
      {"Return", "\u21A9"},           {"Ctrl+Backspace", "Ctrl+\u232B"}, {"Ctrl++", "Ctrl++"},
      {"F5", "F5"},
  };
  for (const auto& c : cases) {
    auto s = KeyboardShortcut::parse(c.portable);
    // Must stop here on a failed parse, since the next line dereferences the result.
    ASSERT_TRUE(s) << c.portable;
    EXPECT_EQ(s->label(), c.label) << c.portable;
  }
  // In turn: nothing at all, a modifier the parser does not take, and a modifier with no key after
  // it.
  for (const char* bad : {"", "Meta+Q", "Ctrl+"}) EXPECT_FALSE(KeyboardShortcut::parse(bad)) << bad;
}

}  // namespace
}  // namespace pelk::app::views
