// The drive row's rules as tables: the state from the mount, the controls by state and hover,
// the ghost, and the context menu.
#include "app/views/tray/model/tray_drive.h"

#include <gtest/gtest.h>

namespace pelk::app::views {
namespace {

using S = TrayDriveState;

TEST(TrayDriveState, FollowsTheMountInOrder) {
  // The facts are working, mounted, failure and whileMounted, in that order. The rows after the
  // refused one each take away part of what a refusal needs: the text, the whole failure, its
  // being recorded while mounted, or both of the last two.
  const struct {
    TrayMountFacts facts;
    S state;
  } cases[] = {
      {{true, true, std::nullopt, false}, S::ejecting},
      {{true, false, std::nullopt, false}, S::mounting},
      // Busy wins over a refusal recorded while mounted.
      {{true, true, "Still saving", true}, S::ejecting},
      {{false, false, std::nullopt, false}, S::notMounted},
      // A failed mount leaves the drive not mounted, whatever its text.
      {{false, false, "The share is not listed", true}, S::notMounted},
      {{false, true, "Not ejected: tail has files open.", true}, S::refused},
      // Refused only with a text recorded while mounted.
      {{false, true, "", true}, S::mounted},
      {{false, true, std::nullopt, true}, S::mounted},
      {{false, true, "Not ejected.", false}, S::mounted},
      {{false, true, std::nullopt, false}, S::mounted},
  };
  for (const auto& c : cases) {
    // A missing failure prints as "-", so in a failing row it can be told from an empty text.
    EXPECT_EQ(trayDriveState(c.facts), c.state)
        << c.facts.working << c.facts.mounted << c.facts.failure.value_or("-") << c.facts.whileMounted;
  }
}

TEST(TrayDriveControls, ByStateAndHover) {
  const struct {
    S state;
    bool shown;
    // The three numbers are expected opacities. Among these rows the action drops to 0 only for a
    // mounted drive without hover.
    double finder, settings, action;
    bool finderEnabled;
    const char* actionSymbol;
    const char* actionTip;
  } cases[] = {
      {S::mounted, false, 0, 0, 0, true, "eject", "Eject"},
      {S::mounted, true, 1, 1, 1, true, "eject", "Eject"},
      {S::notMounted, false, 0, 0, 1, false, "externaldrive.connected.to.line.below", "Mount"},
      {S::notMounted, true, 1, 1, 1, false, "externaldrive.connected.to.line.below", "Mount"},
      {S::refused, false, 0, 0, 1, true, "eject", "Eject again"},
      {S::refused, true, 1, 1, 1, true, "eject", "Eject again"},
      // The Finder button stays out of sight while busy, even on hover.
      {S::mounting, true, 0, 1, 1, false, "", "Mounting"},
      {S::ejecting, true, 0, 1, 1, false, "", "Ejecting"},
      {S::ejecting, false, 0, 0, 1, false, "", "Ejecting"},
  };
  for (const auto& c : cases) {
    // Adds the state and the hover to each failure in this pass, since the checks below do not
    // name their row.
    SCOPED_TRACE(std::string(rawValue(c.state)) + (c.shown ? " shown" : " hidden"));
    const auto finder = trayFinderControl(c.state, c.shown, "Studio");
    const auto settings = traySettingsControl(c.shown, "Studio");
    const auto action = trayActionControl(c.state, c.shown, "Studio");
    EXPECT_EQ(finder.opacity, c.finder);
    EXPECT_EQ(settings.opacity, c.settings);
    EXPECT_EQ(action.opacity, c.action);
    EXPECT_EQ(finder.enabled, c.finderEnabled);
    // The tooltip follows enabled, not opacity: a mounted drive's hidden control still says "Open
    // in Files".
    EXPECT_EQ(finder.tooltip, c.finderEnabled ? "Open in Files" : "Mount to open in Files");
    EXPECT_EQ(finder.label, "Open Studio in Files");
    EXPECT_EQ(action.symbol, c.actionSymbol);
    EXPECT_EQ(action.tooltip, c.actionTip);
    // An empty expected symbol marks the busy ring, so the table needs no column for button:
    // "eject" means a button, "" means none.
    EXPECT_EQ(action.button, c.actionSymbol[0] != '\0');
    // The action stays enabled in each of these rows; a busy drive is told by button being false
    // instead.
    EXPECT_TRUE(action.enabled);
  }
  // Details that a single state sets, each checked against a mounted drive that leaves them at
  // their defaults: the amber tint for refused, filled for not mounted.
  EXPECT_EQ(trayActionControl(S::refused, false, "Studio").tint, "amber");
  EXPECT_EQ(trayActionControl(S::refused, false, "Studio").label, "Eject Studio again");
  EXPECT_EQ(trayActionControl(S::mounted, true, "Studio").tint, "");
  EXPECT_TRUE(trayActionControl(S::notMounted, false, "Studio").filled);
  EXPECT_FALSE(trayActionControl(S::mounted, true, "Studio").filled);
  EXPECT_EQ(trayActionControl(S::mounting, false, "Studio").label, "Mounting Studio");
  EXPECT_EQ(trayActionControl(S::notMounted, false, "Studio").label, "Mount Studio");
  EXPECT_EQ(traySettingsControl(true, "Studio").label, "Studio settings");
}

TEST(TrayDriveArtwork, GhostWhileNotMountedOrEjecting) {
  // Lists all five states. Mounting already shows the full artwork and ejecting already shows the
  // ghost, so the picture follows where the drive is heading.
  const std::pair<S, bool> cases[] = {{S::mounted, false}, {S::notMounted, true}, {S::mounting, false},
                                      {S::ejecting, true}, {S::refused, false}};
  for (const auto& [state, dimmed] : cases) EXPECT_EQ(trayDriveDimmed(state), dimmed) << rawValue(state);
  EXPECT_EQ(trayGhostOpacity(true), 0.85);
  EXPECT_EQ(trayGhostOpacity(false), 0.75);
}

TEST(TrayDriveMenu, EntriesByState) {
  // Joins the entries into one string, so a failure shows order, dividers and disabled entries
  // together: an empty title prints as "--" and a disabled entry gets "(off)" after its title.
  auto titles = [](S state) {
    std::string out;
    for (const auto& e : trayDriveMenu(state, "Studio")) out += (e.title.empty() ? "--" : e.title) + (e.enabled ? "" : "(off)") + "|";
    return out;
  };
  EXPECT_EQ(titles(S::notMounted), "Open Studio|Open in Files(off)|--|Drive settings…|--|Mount|");
  EXPECT_EQ(titles(S::mounted), "Open Studio|Open in Files|--|Drive settings…|--|Eject|");
  EXPECT_EQ(titles(S::refused), "Open Studio|Open in Files|--|Drive settings…|--|Eject again|");
  // While busy there is nothing to mount or eject, and no divider is left hanging at the end.
  EXPECT_EQ(titles(S::mounting), "Open Studio|Open in Files(off)|--|Drive settings…|");
  EXPECT_EQ(titles(S::ejecting), "Open Studio|Open in Files(off)|--|Drive settings…|");
  // back() is the entry that the state added; the strings above show neither its symbol nor its
  // action.
  EXPECT_EQ(trayDriveMenu(S::notMounted, "Studio").back().symbol, "externaldrive.badge.plus");
  EXPECT_EQ(trayDriveMenu(S::refused, "Studio").back().action, "eject");
}

}  // namespace
}  // namespace pelk::app::views
